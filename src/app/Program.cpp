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
#include "cooperation/MprisBus.h"
#include "cooperation/PlayersFollowRecorder.h"
#include "cooperation/PlayersStopAtSentenceEnd.h"
#include "cooperation/ReaderPrograms.h"
#include "cooperation/VideoPlayer.h"
#include "cooperation/VideoWindowPause.h"
#include "cooperation/X11KeyPoster.h"
#include "dialogs/Dialogs.h"
#include "platform/FileMoveOnce.h"
#include "platform/Shell.h"
#include "platform/TerminationSignals.h"
#include "platform/WindowMessageFilter.h"
#include "platform/WindowServices.h"
#include "platform/X11WindowServices.h"
#include "recorder/ActivityDisplay.h"
#include "recorder/HandsFreeTakes.h"
#include "recorder/RecordSayController.h"
#include "saving/SaveCommands.h"
#include "settings/ProgramOptions.h"
#include "settings/WindowSettingsApplier.h"
#include "sound/contract/SoundDevice.h"
#include "sound/wav/WavFileReader.h"
#include "translation/ShippedTranslations.h"
#include "translation/TranslationCommands.h"
#include "ui/AfterFirstFrame.h"
#include "ui/CommandBinding.h"
#include "ui/WidgetRecorderView.h"
#include "ui/WidgetWindowFrame.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace corvantis {

namespace {

// Where the take before a hands-free one waits until the new one has speech.
QString keptTakeBeside(const QString& scratchRecording)
{
    return QFileInfo(scratchRecording).absolutePath() + QStringLiteral("/CorvantisKept.wav");
}

} // namespace

Program::Program(ProgramServices services) : services_(std::move(services))
{
    if (services_.videoPlayers.isEmpty())
        services_.videoPlayers = VideoPlayer::defaultPlaces();

    window_ = std::make_unique<MainWindow>();
    commandTable_ = new CommandTable(window_.get());
    commands_.emplace(defineCommands(*commandTable_));
    const Commands& commands = *commands_;

    recorderView_ = std::make_unique<WidgetRecorderView>(
        RecorderWidgets{&window_->mainPanel(), &window_->pausePanel(), &window_->recordButton(), &window_->sayButton()},
        StateTexts{.idle = &commands.stateIdle,
                   .recording = &commands.stateRecording,
                   .saying = &commands.stateSaying,
                   .paused = &commands.statePaused,
                   .noSound = &commands.stateNoSound});
    display_ = std::make_unique<ActivityDisplay>(*recorderView_);
    controller_ = std::make_unique<RecordSayController>(commands, services_.device, *display_, *recorderView_,
                                                        services_.reporter);
    commands.exit.setHandler([this] { exitProgram(); });
    commands.more.setHandler([] {});
    commands.about.setHandler([this] { showAbout(); });
    commands.microphone.setHandler([this] { openMicrophoneSettings(); });
    commands.help.setHandler([this] { showHelp(); });

    translation_ = std::make_unique<TranslationCommands>(
        TranslationCommands::boundTo(commands), *window_, locations_, services_.shell, services_.fileDialogs,
        TranslationCommands::LanguageMemory{
            .recall = [this] { return programOptions().text(ProgramOptions::kTranslationLanguage); },
            .remember =
                [this](const QString& language) {
                    programOptions().setText(ProgramOptions::kTranslationLanguage, language);
                    programOptions().write();
                }});
    saveCommands_ = std::make_unique<SaveCommands>(SaveCommandsContext{
        .quickSave = commands.quickSave,
        .saveAs = commands.saveAs,
        .stop = commands.stop,
        .device = services_.device,
        .display = *display_,
        .focusRecordButton = [this] { window_->recordButton().setFocus(); },
        .settings = windowSettings_,
        .reporter = services_.reporter,
        .shell = services_.shell,
        .dialogs = services_.fileDialogs,
        .confirmation = services_.replaceConfirmation,
        .recordingLength = &WavFileReader::lengthOf,
    });
    readers_ = std::make_unique<ReaderPrograms>(commands, services_.windows);
    videoPlayer_ = std::make_unique<VideoPlayer>(services_.shell, services_.videoPlayers);
    droppedFiles_ = std::make_unique<DroppedFiles>(*window_, *videoPlayer_);
    keyPoster_ = X11KeyPoster::forApplication();
    videoPause_ =
        std::make_unique<VideoWindowPause>(commands.videoPause, commands.stop, services_.windows, *keyPoster_);

    menus_ = std::make_unique<PopupMenus>(window_.get(), commands, services_.reporter);
    bindControls();
    keyResolver_ = std::make_unique<KeyResolver>(
        window_.get(), *menus_, *commandTable_, services_.reporter,
        [this](const QKeyEvent& event) { return controller_->handleKeyPress(event); },
        [this](int delta) { controller_->handleWheel(delta); });
    qApp->installEventFilter(keyResolver_.get());

    // The native window exists from here on, so that other programs can find
    // it by its class as soon as it is mapped.
    services_.windows.setWindowClass(static_cast<WindowId>(window_->winId()), QByteArray(protocol::kInstanceName),
                                     QByteArray(protocol::kMainWindowClass));
    connectWindowEvents();
    receiveMessagesAndSignals();
    runCreationSteps();
    // The sound server's connection, the marker windows and the first start
    // of the helpers wait until the window has shown its first frame: it
    // needs none of them.
    afterFirstFrame_ = std::make_unique<AfterFirstFrame>(
        *window_, [this] { runReportingErrors(services_.reporter, [this] { runAfterFirstFrame(); }); });
}

Program::~Program()
{
    qApp->removeNativeEventFilter(recordSayMessages_.get());
    recordSayMessages_.reset();
    termination_.reset();
    qApp->removeEventFilter(keyResolver_.get());
    afterFirstFrame_.reset();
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
    const Commands& commands = *commands_;
    ErrorReporter& reporter = services_.reporter;
    constexpr ButtonOptions showingHint{.showsHint = true};
    bindButton(window_->recordButton(), commands.record, reporter, showingHint);
    bindButton(window_->sayButton(), commands.say, reporter, showingHint);
    bindButton(window_->pauseButton(), commands.pause, reporter,
               {.showsHint = true, .accessibleName = &commands.pauseButtonName});
    bindButton(window_->quickSaveButton(), commands.quickSave, reporter,
               {.showsHint = true, .accessibleName = &commands.saveButtonName});
    bindButton(window_->rightButtonCheckBox(), commands.rightButtonOption, reporter, showingHint);
    bindButton(window_->middleButtonCheckBox(), commands.middleButtonOption, reporter, showingHint);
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
            // The first showing's run comes after the first frame.
            if (clickOptions_ && afterFirstFrame_ && afterFirstFrame_->done())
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

void Program::receiveMessagesAndSignals()
{
    recordSayMessages_ = std::make_unique<WindowMessageFilter>(X11WindowServices::applicationConnection(),
                                                               static_cast<WindowId>(window_->winId()));
    recordSayMessages_->setHandler(protocol::kRecordSayMessage, [this](const WindowMessage&) { toggleRecordSay(); });
    qApp->installNativeEventFilter(recordSayMessages_.get());
    termination_ = std::make_unique<TerminationSignals>([this] { window_->close(); });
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

void Program::runAfterFirstFrame()
{
    services_.device.connectToServer();
    createMarkerWindows();
    // What the window's first showing runs: the middle option's handler,
    // with its marker there now.
    if (clickOptions_)
        clickOptions_->applyMiddleButtonOption();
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
        // An installed program keeps its data per user, whoever runs it.
        computeDataLocations(locations_, isInstalledCopy(locations_.exeFolder),
                             QProcessEnvironment::systemEnvironment());
        makeDataFolderParents(locations_);
        makeSettingsFolder(locations_);
        moveEarlierSettings();
    });
    runReportingErrors(reporter, [this] { makeEnglishTranslation(); });
    runReportingErrors(reporter, [this] { applyCurrentTranslation(); });
    runReportingErrors(reporter, [this] { computeScratchRecording(); });
    runReportingErrors(reporter, [this] { loadWindowSettings(); });
    runReportingErrors(reporter, [this] { loadProgramOptions(); });
    runReportingErrors(reporter, [this] { letPlayersFollowRecorder(); });
    runReportingErrors(reporter, [this] { takeHandsFree(); });
    runReportingErrors(reporter, [this] { stopPlayersAtSentenceEnds(); });
    runReportingErrors(reporter, [this] { acceptDroppedFiles(true); });
    deleteScratchRecording();
    window_->layOutControls();
}

void Program::moveEarlierSettings()
{
    // An earlier install kept its settings with the translations; they move
    // once, and a newer file at the new place is never replaced.
    if (locations_.earlierSettingsFolder.isEmpty())
        return;
    const QString folder = settingsFolderOf(locations_);
    for (const QString& name : settingsFileNames(locations_))
        moveFileOnce(locations_.earlierSettingsFolder + name, folder + name);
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
    commands_->makeEnglishTranslation.execute();
    // The translations that come with the program join it, so that
    // "Translate interface..." finds them; a file of the user's stays.
    installShippedTranslations(locations_.translationsFolder, shippedTranslationsFolder(locations_.exeFolder));
}

void Program::applyCurrentTranslation()
{
    commands_->applyCurrentTranslation.execute();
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
    settingsApplier_ =
        std::make_unique<WindowSettingsApplier>(windowSettings_, locations_.settingsFile, frame_->access(),
                                                commands_->middleButtonOption, commands_->rightButtonOption);
    settingsApplier_->loadWindowSettings();
}

void Program::loadProgramOptions()
{
    programOptions();
    Command& pausePlayers = commands_->pausePlayersOption;
    pausePlayers.setChecked(options_->flag(ProgramOptions::kPausePlayers));
    // A changed option is written at once, the whole file; a failure to
    // write leaves the option as ticked for this run, and is not reported.
    pausePlayers.setHandler([this, &pausePlayers] {
        options_->setFlag(ProgramOptions::kPausePlayers, pausePlayers.isChecked());
        options_->write();
    });
    // The original is heard only while the option is on: off, nothing of
    // the desktop's sound is listened to or kept.
    Command& hearOriginal = commands_->hearOriginalOption;
    hearOriginal.setChecked(options_->flag(ProgramOptions::kHearOriginal));
    services_.device.setHearOriginal(hearOriginal.isChecked());
    hearOriginal.setHandler([this, &hearOriginal] {
        services_.device.setHearOriginal(hearOriginal.isChecked());
        options_->setFlag(ProgramOptions::kHearOriginal, hearOriginal.isChecked());
        options_->write();
    });
}

ProgramOptions& Program::programOptions()
{
    // Read when first needed: the translation in force asks for its
    // language before the options are applied.
    if (!options_) {
        options_ = std::make_unique<ProgramOptions>(ProgramOptions::pathBeside(locations_.settingsFile));
        options_->read();
    }
    return *options_;
}

void Program::letPlayersFollowRecorder()
{
    mprisBus_ = std::make_unique<MprisBus>();
    SoundDevice& device = services_.device;
    // A say still on its way keeps the players paused: a stop in its delay
    // turns the window black, but the say plays all the same.
    playersFollow_ = std::make_unique<PlayersFollowRecorder>(
        *mprisBus_, [this] { return options_ && options_->flag(ProgramOptions::kPausePlayers); },
        [this, &device] { return isBusy(device.mode()) || controller_->sayPending(); });
    display_->setChangeListener([this](Activity activity) { playersFollow_->activityChanged(activity); });
}

void Program::stopPlayersAtSentenceEnds()
{
    // A player paused at a sentence's end plays on with the others after
    // the next recording and its say.
    playersStop_ = std::make_unique<PlayersStopAtSentenceEnd>(*mprisBus_, [this](const QString& player) {
        if (playersFollow_)
            playersFollow_->adoptPaused(player);
        // With hands free on, the learner's take starts now.
        if (handsFree_)
            runReportingErrors(services_.reporter, [this] { handsFree_->playersStopped(); });
    });
    // The desktop's sound is listened to only while the option is on.
    Command& option = commands_->sentenceEndOption;
    const auto listen = [this, &option] {
        SoundDevice::SentenceEndListener listener;
        if (option.isChecked())
            listener = [this](std::chrono::steady_clock::time_point heardAt) { playersStop_->sentenceEnded(heardAt); };
        services_.device.setSentenceEndListener(std::move(listener));
    };
    option.setChecked(options_ && options_->flag(ProgramOptions::kPauseAtSentenceEnd));
    listen();
    option.setHandler([this, &option, listen] {
        listen();
        if (options_) {
            options_->setFlag(ProgramOptions::kPauseAtSentenceEnd, option.isChecked());
            options_->write();
        }
    });
}

void Program::takeHandsFree()
{
    handsFree_ = std::make_unique<HandsFreeTakes>(*controller_, services_.device, *display_, services_.reporter);
    if (!locations_.scratchRecording.isEmpty())
        handsFree_->setKeptTake(keptTakeBeside(locations_.scratchRecording));
    controller_->setStopListener([this] { handsFree_->learnerStopped(); });
    Command& option = commands_->handsFreeOption;
    option.setChecked(options_ && options_->flag(ProgramOptions::kHandsFree));
    handsFree_->setOn(option.isChecked());
    option.setHandler([this, &option] {
        handsFree_->setOn(option.isChecked());
        if (options_) {
            options_->setFlag(ProgramOptions::kHandsFree, option.isChecked());
            options_->write();
        }
    });
}

void Program::acceptDroppedFiles(bool accept)
{
    droppedFiles_->accept(accept);
}

void Program::deleteScratchRecording()
{
    // A scratch recording left by a run that did not end normally, or this
    // run's at its end.
    if (!locations_.scratchRecording.isEmpty()) {
        QFile::remove(locations_.scratchRecording);
        QFile::remove(keptTakeBeside(locations_.scratchRecording));
    }
}

void Program::runShutdownSteps()
{
    // Settings that were never loaded are not written: that would replace
    // the user's file with an empty record.
    if (settingsApplier_)
        settingsApplier_->saveWindowSettings();
    display_->setChangeListener({});
    if (handsFree_)
        handsFree_->setOn(false);
    controller_->setStopListener({});
    services_.device.setHearOriginal(false);
    services_.device.setSentenceEndListener({});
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
        clickOptions_->requestRefresh();
}

void Program::onDeactivated()
{
    if (clickOptions_)
        clickOptions_->requestRefresh();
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
        services_.shell.openDocumentOrTell(
            locations_.helpFile,
            [&dialogs = services_.dialogs, page = locations_.helpFile, window = QPointer<MainWindow>(window_.get())] {
                // Said only while the window is there to say it.
                if (window)
                    dialogs.showMessage(
                        applicationTitle(),
                        QLatin1Char('"') + page
                            + QStringLiteral("\": no program could show this page. Open it in a web browser."));
            });
    else
        services_.dialogs.showMessage(applicationTitle(),
                                      QLatin1Char('"') + locations_.helpFile + QStringLiteral("\" is not found!"));
}

} // namespace corvantis
