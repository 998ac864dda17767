#include "app/Program.h"

#include "app/CommandDefinitions.h"
#include "app/KeyResolver.h"
#include "app/MainWindow.h"
#include "app/PopupMenus.h"
#include "command/CommandTable.h"
#include "command/ErrorReporter.h"
#include "common/ApplicationTitle.h"
#include "common/WindowProtocol.h"
#include "cooperation/ClickHelperOptions.h"
#include "cooperation/DroppedFiles.h"
#include "cooperation/MarkerWindow.h"
#include "cooperation/ReaderPrograms.h"
#include "cooperation/VideoPlayer.h"
#include "cooperation/VideoWindowPause.h"
#include "cooperation/X11KeyPoster.h"
#include "platform/Shell.h"
#include "platform/WindowServices.h"
#include "recorder/ActivityDisplay.h"
#include "recorder/RecordSayController.h"
#include "saving/SaveCommands.h"
#include "settings/WindowSettingsApplier.h"
#include "sound/SoundDevice.h"
#include "translation/ShippedTranslations.h"
#include "translation/TranslationCommands.h"
#include "ui/CommandBinding.h"
#include "ui/Dialogs.h"
#include "ui/WidgetRecorderView.h"
#include "ui/WidgetWindowFrame.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace corvantis {

Program::Program(ProgramServices services) : services_(std::move(services))
{
    if (services_.videoPlayers.isEmpty())
        services_.videoPlayers = VideoPlayer::defaultPlaces();

    window_ = std::make_unique<MainWindow>();
    commands_ = new CommandTable(window_.get());
    defineCommands(*commands_);
    CommandTable& commands = *commands_;

    recorderView_ = std::make_unique<WidgetRecorderView>(
        RecorderWidgets{&window_->mainPanel(), &window_->pausePanel(), &window_->recordButton(), &window_->sayButton()});
    display_ = std::make_unique<ActivityDisplay>(*recorderView_);
    controller_ = std::make_unique<RecordSayController>(commands, services_.device, *display_, *recorderView_,
                                                        services_.reporter);
    commands[QStringLiteral("Exit1")].setHandler([this] { exitProgram(); });
    commands[QStringLiteral("More1")].setHandler([] {});
    commands[QStringLiteral("About1")].setHandler([this] { showAbout(); });
    commands[QStringLiteral("Microphone1")].setHandler([this] { openMicrophoneSettings(); });
    commands[QStringLiteral("Help1")].setHandler([this] { showHelp(); });

    translation_ =
        std::make_unique<TranslationCommands>(commands, *window_, locations_, services_.shell, services_.fileDialogs);
    saveCommands_ = std::make_unique<SaveCommands>(SaveCommandsContext{
        commands, services_.device, *display_, [this] { window_->recordButton().setFocus(); }, windowSettings_,
        services_.reporter, services_.shell, services_.fileDialogs, services_.replaceConfirmation, QString()});
    readers_ = std::make_unique<ReaderPrograms>(commands, services_.windows);
    videoPlayer_ = std::make_unique<VideoPlayer>(services_.shell, services_.videoPlayers);
    droppedFiles_ = std::make_unique<DroppedFiles>(*window_, *videoPlayer_);
    keyPoster_ = X11KeyPoster::forApplication();
    videoPause_ = std::make_unique<VideoWindowPause>(commands, services_.windows, *keyPoster_);

    menus_ = std::make_unique<PopupMenus>(window_.get(), commands, services_.reporter);
    bindControls();
    keyResolver_ = std::make_unique<KeyResolver>(
        window_.get(), *menus_, commands, services_.reporter,
        [this](const QKeyEvent& event) { return controller_->handleKeyPress(event); },
        [this](int delta) { controller_->handleWheel(delta); });
    qApp->installEventFilter(keyResolver_.get());

    // The native window exists from here on, so that other programs can find
    // it by its class as soon as it is mapped.
    services_.windows.setWindowClass(static_cast<WindowId>(window_->winId()), QByteArray(protocol::kInstanceName),
                                     QByteArray(protocol::kMainWindowClass));
    connectWindowEvents();
    runCreationSteps();
    createMarkerWindows();
}

Program::~Program()
{
    qApp->removeEventFilter(keyResolver_.get());
    // The windows go in the reverse order of their making, the main window
    // last, whose going runs the shutdown steps.
    rightMarker_.reset();
    middleMarker_.reset();
    if (clickOptions_)
        clickOptions_->setMarkerWindows(nullptr, nullptr);
    runShutdownSteps();
}

void Program::bindControls()
{
    CommandTable& commands = *commands_;
    ErrorReporter& reporter = services_.reporter;
    bindButton(window_->recordButton(), commands[QStringLiteral("Record1")], reporter, true);
    bindButton(window_->sayButton(), commands[QStringLiteral("Say1")], reporter, true);
    bindButton(window_->pauseButton(), commands[QStringLiteral("Pause1")], reporter, true);
    bindButton(window_->quickSaveButton(), commands[QStringLiteral("Save0")], reporter, true);
    bindButton(window_->rightButtonCheckBox(), commands[QStringLiteral("RightButtonInAnyProgram0")], reporter, true);
    bindButton(window_->middleButtonCheckBox(), commands[QStringLiteral("MiddleButtonInAnyProgram0")], reporter,
               true);
}

void Program::connectWindowEvents()
{
    ErrorReporter& reporter = services_.reporter;
    MainWindow* window = window_.get();
    connect(window, &MainWindow::activated, this,
            [this, &reporter] { runReportingErrors(reporter, [this] { onActivated(); }); });
    connect(window, &MainWindow::deactivated, this,
            [this, &reporter] { runReportingErrors(reporter, [this] { onDeactivated(); }); });
    connect(window, &MainWindow::shown, this, [this, &reporter] {
        runReportingErrors(reporter, [this] {
            if (clickOptions_)
                clickOptions_->applyMiddleButtonOption();
        });
    });
    connect(window, &MainWindow::restoredFromMinimised, this, [this, &reporter] {
        runReportingErrors(reporter, [this] {
            if (clickOptions_)
                clickOptions_->applyMiddleButtonOption();
        });
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this, &reporter](Qt::ApplicationState state) {
        runReportingErrors(reporter, [this, state] {
            if (clickOptions_)
                clickOptions_->applicationStateChanged(state);
        });
    });
    connect(window, &MainWindow::menuRequested, this, [this](const QPoint& at) { menus_->windowMenu()->popup(at); });
    connect(window, &MainWindow::saveButtonMenuRequested, this,
            [this](const QPoint& at) { menus_->saveButtonMenu()->popup(at); });
    connect(window, &MainWindow::colouredAreaPressed, this, [this, &reporter](Qt::MouseButton button) {
        runReportingErrors(reporter, [this, button] { controller_->onColouredAreaPressed(button); });
    });
    connect(window, &MainWindow::saveButtonPressed, this,
            [this](Qt::MouseButton button) { saveCommands_->onQuickSaveButtonPressed(button); });
}

void Program::createMarkerWindows()
{
    middleMarker_ = std::make_unique<MarkerWindow>(MarkerWindow::middleClassName(), MarkerWindow::middleCaption(),
                                                   services_.windows);
    rightMarker_ =
        std::make_unique<MarkerWindow>(MarkerWindow::rightClassName(), MarkerWindow::rightCaption(), services_.windows);
    if (clickOptions_)
        clickOptions_->setMarkerWindows(middleMarker_.get(), rightMarker_.get());
}

// ---- creation and shutdown ----

void Program::runCreationSteps()
{
    // An error in one step is shown and the next steps still run: a window
    // that cannot be translated, say, must still record.
    ErrorReporter& reporter = services_.reporter;
    runReportingErrors(reporter, [this] { computeLocations(); });
    runReportingErrors(reporter, [this] { offerClickOptions(); });
    runReportingErrors(reporter, [this] {
        // Installed where its user cannot write, the program keeps its data per user.
        computeDataLocations(locations_, isWritableFolder(locations_.exeFolder), QProcessEnvironment::systemEnvironment());
        makeDataFolderParents(locations_);
    });
    runReportingErrors(reporter, [this] { makeEnglishTranslation(); });
    runReportingErrors(reporter, [this] { applyCurrentTranslation(); });
    runReportingErrors(reporter, [this] { computeScratchRecording(); });
    runReportingErrors(reporter, [this] { loadWindowSettings(); });
    runReportingErrors(reporter, [this] { acceptDroppedFiles(true); });
    deleteScratchRecording();
    window_->layOutControls();
}

void Program::computeLocations()
{
    computeProgramLocations(locations_, services_.exeFilePath);
}

void Program::offerClickOptions()
{
    // The helpers' paths are known once the program's locations are.
    const ClickHelperPaths helpers{locations_.middleClickHelperPath, locations_.rightClickHelperPath};
    clickOptions_ = std::make_unique<ClickHelperOptions>(*commands_, helpers, services_.shell, nullptr, nullptr,
                                                         [this] { window_->setFocus(Qt::OtherFocusReason); });
    ClickHelperOptions::offerOptions(*commands_, helpers);
}

void Program::makeEnglishTranslation()
{
    if (QFileInfo::exists(locations_.englishTranslationFile))
        return;
    (*commands_)[QStringLiteral("AcMakeTranslationEnglish0")].execute();
    // The translations that come with the program join it, so that
    // "Translate interface..." finds them; a file of the user's stays.
    installShippedTranslations(locations_.translationsFolder, shippedTranslationsFolder(locations_.exeFolder));
}

void Program::applyCurrentTranslation()
{
    (*commands_)[QStringLiteral("AcTranslateFromTranslationCurrent0")].execute();
}

void Program::computeScratchRecording()
{
    locations_.scratchRecording = scratchRecordingIn(services_.runtimeFolder);
    controller_->setScratchRecording(locations_.scratchRecording);
    saveCommands_->setScratchRecording(locations_.scratchRecording);
}

void Program::loadWindowSettings()
{
    frame_ = std::make_unique<WidgetWindowFrame>(*window_);
    CommandTable& commands = *commands_;
    settingsApplier_ = std::make_unique<WindowSettingsApplier>(
        windowSettings_, locations_.settingsFile, frame_->access(),
        commands[QStringLiteral("MiddleButtonInAnyProgram0")], commands[QStringLiteral("RightButtonInAnyProgram0")]);
    settingsApplier_->loadWindowSettings();
}

void Program::acceptDroppedFiles(bool accept)
{
    droppedFiles_->accept(accept);
}

void Program::deleteScratchRecording()
{
    // A scratch recording left by a run that did not end normally, or this
    // run's at its end.
    if (!locations_.scratchRecording.isEmpty())
        QFile::remove(locations_.scratchRecording);
}

void Program::runShutdownSteps()
{
    // Settings that were never loaded are not written: that would replace
    // the user's file with an empty record.
    if (settingsApplier_)
        settingsApplier_->saveWindowSettings();
    ignoringErrors([this] { services_.device.stop(); });
    ignoringErrors([this] { services_.device.close(); });
    deleteScratchRecording();
    acceptDroppedFiles(false);
}

// ---- the window's events and commands ----

void Program::toggleRecordSay()
{
    runReportingErrors(services_.reporter, [this] { controller_->toggleRecordSay(); });
}

void Program::onActivated()
{
    services_.windows.joinTopmostBand(static_cast<WindowId>(window_->winId()));
    if (clickOptions_)
        clickOptions_->refresh();
}

void Program::onDeactivated()
{
    if (clickOptions_)
        clickOptions_->refresh();
}

void Program::exitProgram()
{
    window_->close();
}

void Program::showAbout()
{
    services_.dialogs.showMessage(applicationTitle(), QStringLiteral("https://corvantis.org/\n"
                                                                     "https://corvantis.org/help/"));
}

void Program::openMicrophoneSettings()
{
    services_.shell.startProgram(QStringLiteral("pavucontrol"), {QStringLiteral("--tab=4")});
}

void Program::showHelp()
{
    if (QFileInfo::exists(locations_.helpFile))
        services_.shell.openDocument(locations_.helpFile);
    else
        services_.dialogs.showMessage(applicationTitle(),
                                      QLatin1Char('"') + locations_.helpFile + QStringLiteral("\" is not found!"));
}

} // namespace corvantis
