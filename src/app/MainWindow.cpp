#include "MainWindow.h"

#include "ActivityDisplay.h"
#include "ApplicationTitle.h"
#include "CommandBinding.h"
#include "CommandDefinitions.h"
#include "CommandTable.h"
#include "Dialogs.h"
#include "ErrorReporter.h"
#include "KeyResolver.h"
#include "PopupMenus.h"
#include "RecordSayController.h"
#include "Shell.h"
#include "sound/SoundDevice.h"
#include "WindowServices.h"
#include "common/WindowProtocol.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace corvantis {

namespace {

constexpr int designClientWidth = 194;
constexpr int designClientHeight = 95;
constexpr int designLeft = 57;
constexpr int designTop = 120;
constexpr int minimumOuterWidth = 150;
constexpr int minimumOuterHeight = 90;
constexpr int pauseColumnWidth = 34;
// The top offset of "Record" inside its band; the resize rule keeps the same
// distance to the left and between the two buttons.
constexpr int buttonInset = 5;

QWidget* panel(const char* name, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QFont buttonFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    return font;
}

} // namespace

MainWindow::MainWindow(MainWindowContext context)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      context_(context)
{
    setObjectName(QStringLiteral("FormCorvantis"));
    setWindowTitle(QStringLiteral("Corvantis"));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(14);
    setFont(font);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);

    createControls();
    commands_ = new CommandTable(this);
    defineCommands(*commands_);
    display_ = std::make_unique<ActivityDisplay>(PnMain_, pnPause_);
    controller_ = new RecordSayController(*commands_, context_.device, *display_, {BtRecord_, BtSay_},
                                          context_.reporter, this);

    CommandTable& commands = *commands_;
    commands[QStringLiteral("Exit1")].setHandler([this] { Exit1Execute(); });
    commands[QStringLiteral("More1")].setHandler([] {});
    commands[QStringLiteral("About1")].setHandler([this] { About1Execute(); });
    commands[QStringLiteral("Microphone1")].setHandler([this] { Microphone1Execute(); });
    commands[QStringLiteral("Help1")].setHandler([this] { Help1Execute(); });

    menus_ = std::make_unique<PopupMenus>(this, commands, context_.reporter);
    bindControls();

    keyResolver_ = new KeyResolver(
        this, *menus_, commands, context_.reporter,
        [this](const QKeyEvent& event) { return controller_->FormKeyDown(event); },
        [this](int delta) { controller_->FormMouseWheel(delta); }, this);
    qApp->installEventFilter(keyResolver_);

    resize(designClientWidth, designClientHeight);
    move(designLeft, designTop);
    // The native window exists from here on, so that other programs can find
    // it by its class as soon as it is mapped.
    context_.windows.setWindowClass(static_cast<WindowId>(winId()), QByteArray(protocol::kInstanceName),
                                    QByteArray(protocol::kMainWindowClass));

    runReportingErrors(context_.reporter, [this] { FormCreate(); });
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(keyResolver_);
    FormDestroy();
}

void MainWindow::createControls()
{
    PnForm_ = panel("PnForm", this);
    PnForm_->setAutoFillBackground(true);
    PnMain_ = panel("PnMain", PnForm_);
    pnMain2_ = panel("pnMain2", PnMain_);
    PnRecord_ = panel("PnRecord", pnMain2_);
    BtRecord_ = new QPushButton(PnRecord_);
    BtRecord_->setObjectName(QStringLiteral("BtRecord"));
    BtRecord_->setFont(buttonFont());
    PnSay_ = panel("PnSay", pnMain2_);
    BtSay_ = new QPushButton(PnSay_);
    BtSay_->setObjectName(QStringLiteral("BtSay"));
    BtSay_->setFont(buttonFont());
    pnPause_ = panel("pnPause", PnMain_);
    SpeedButton1_ = new QToolButton(pnPause_);
    SpeedButton1_->setObjectName(QStringLiteral("SpeedButton1"));
    sbS_ = new QToolButton(pnPause_);
    sbS_->setObjectName(QStringLiteral("sbS"));
    for (QToolButton* speedButton : {SpeedButton1_, sbS_}) {
        speedButton->setAutoRaise(true);
        speedButton->setFont(buttonFont());
        speedButton->setFocusPolicy(Qt::NoFocus);
        // The face keeps the button's own colour, so that its caption stays
        // readable whatever colour the column shows.
        QPalette face = speedButton->palette();
        face.setColor(QPalette::Window, face.color(QPalette::Button));
        speedButton->setPalette(face);
        speedButton->setAutoFillBackground(true);
    }
    SpeedButton1_->setGeometry(5, 5, 24, 21);
    sbS_->setGeometry(5, 27, 24, 21);
    CheckBox1_ = new QCheckBox(pnPause_);
    CheckBox1_->setObjectName(QStringLiteral("CheckBox1"));
    cbMiddleButtonInAnyProgram_ = new QCheckBox(PnForm_);
    cbMiddleButtonInAnyProgram_->setObjectName(QStringLiteral("cbMiddleButtonInAnyProgram"));
    for (QCheckBox* box : {CheckBox1_, cbMiddleButtonInAnyProgram_}) {
        box->setFixedSize(16, 16);
        box->setCheckable(true);
    }
    // The middle-button box straddles the two columns, above both.
    cbMiddleButtonInAnyProgram_->raise();

    setTabOrder(BtRecord_, BtSay_);
    setTabOrder(BtSay_, CheckBox1_);
    setTabOrder(CheckBox1_, cbMiddleButtonInAnyProgram_);

    for (QWidget* clickable : std::initializer_list<QWidget*>{PnRecord_, PnSay_, pnPause_, BtRecord_, BtSay_,
                                                              SpeedButton1_, sbS_, CheckBox1_,
                                                              cbMiddleButtonInAnyProgram_})
        clickable->installEventFilter(this);
}

void MainWindow::bindControls()
{
    CommandTable& commands = *commands_;
    ErrorReporter& reporter = context_.reporter;
    bindButton(*BtRecord_, commands[QStringLiteral("Record1")], reporter, true);
    bindButton(*BtSay_, commands[QStringLiteral("Say1")], reporter, true);
    bindButton(*SpeedButton1_, commands[QStringLiteral("Pause1")], reporter, true);
    bindButton(*sbS_, commands[QStringLiteral("Save0")], reporter, true);
    bindButton(*CheckBox1_, commands[QStringLiteral("RightButtonInAnyProgram0")], reporter, true);
    bindButton(*cbMiddleButtonInAnyProgram_, commands[QStringLiteral("MiddleButtonInAnyProgram0")], reporter,
               true);

    // While enabled, the quick-save button has a menu of its own; while
    // disabled, a right click on it reaches the column and the window's menu.
    sbS_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(sbS_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { menus_->saveButtonMenu()->popup(sbS_->mapToGlobal(at)); });
}

void MainWindow::FormCreate()
{
    computeProgramLocations(locations_, context_.exeFilePath);
    CommandTable& commands = *commands_;
    commands[QStringLiteral("MiddleButtonInAnyProgram0")].setVisible(
        QFileInfo(locations_.middleClickHelperPath).isFile());
    commands[QStringLiteral("RightButtonInAnyProgram0")].setVisible(
        QFileInfo(locations_.rightClickHelperPath).isFile());
    computeDataLocations(locations_);
    if (!QFileInfo::exists(locations_.englishTranslationFile))
        commands[QStringLiteral("AcMakeTranslationEnglish0")].execute();
    commands[QStringLiteral("AcTranslateFromTranslationCurrent0")].execute();
    locations_.scratchRecording = scratchRecordingIn(context_.runtimeFolder);
    controller_->setScratchRecording(locations_.scratchRecording);
    loadWindowSettings();
    acceptDroppedFiles(true);
    // A scratch recording left by a run that did not end normally.
    QFile::remove(locations_.scratchRecording);
    FormResize();
}

void MainWindow::FormDestroy()
{
    saveWindowSettings();
    ignoringErrors([this] { context_.device.stop(); });
    ignoringErrors([this] { context_.device.close(); });
    if (!locations_.scratchRecording.isEmpty())
        QFile::remove(locations_.scratchRecording);
    acceptDroppedFiles(false);
}

void MainWindow::loadWindowSettings()
{
    // The window settings file comes with its own change.
}

void MainWindow::saveWindowSettings()
{
    // The window settings file comes with its own change.
}

void MainWindow::acceptDroppedFiles(bool)
{
    // Dropped files are handed to the video player by its own change.
}

void MainWindow::refreshClickHelpers()
{
    // The click helper programs are started by their own change.
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void MainWindow::FormResize()
{
    // The panels take their places for the client size first.
    const int width = this->width();
    const int height = this->height();
    PnForm_->setGeometry(0, 0, width, height);
    PnMain_->setGeometry(0, 0, width, height);
    const int leftWidth = std::max(0, width - pauseColumnWidth);
    pnMain2_->setGeometry(0, 0, leftWidth, height);
    pnPause_->setGeometry(leftWidth, 0, pauseColumnWidth, height);
    CheckBox1_->move(pauseColumnWidth - 3 - CheckBox1_->width(), height - 4 - CheckBox1_->height());
    cbMiddleButtonInAnyProgram_->move(width - 22 - cbMiddleButtonInAnyProgram_->width(),
                                      height - 4 - cbMiddleButtonInAnyProgram_->height());

    // Then the buttons: both of one size, inset from the left, three
    // quarters as wide as the left column, the band of "Record" taking half
    // the height.
    const int recordBandHeight = (pnMain2_->height() + buttonInset) / 2;
    PnRecord_->setGeometry(0, 0, leftWidth, recordBandHeight);
    PnSay_->setGeometry(0, recordBandHeight, leftWidth, std::max(0, height - recordBandHeight));
    const int buttonHeight = std::max(0, recordBandHeight - 2 * buttonInset);
    const int buttonWidth = (PnRecord_->width() * 3) / 4;
    BtRecord_->setGeometry(buttonInset, buttonInset, buttonWidth, buttonHeight);
    BtSay_->setGeometry(buttonInset, 0, buttonWidth, buttonHeight);
}

bool MainWindow::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        runReportingErrors(context_.reporter, [this] { FormActivate(); });
        break;
    case QEvent::WindowDeactivate:
        runReportingErrors(context_.reporter, [this] { FormDeactivate(); });
        break;
    case QEvent::Show:
        applyMinimumOuterSize();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void MainWindow::applyMinimumOuterSize()
{
    // Qt bounds the client area; the minimum is one of the outer frame.
    const QSize frame = frameGeometry().size() - size();
    setMinimumSize(std::max(1, minimumOuterWidth - frame.width()),
                   std::max(1, minimumOuterHeight - frame.height()));
}

void MainWindow::FormActivate()
{
    applyMinimumOuterSize();
    context_.windows.joinTopmostBand(static_cast<WindowId>(winId()));
    refreshClickHelpers();
}

void MainWindow::FormDeactivate()
{
    refreshClickHelpers();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Closing needs no confirmation; closing this window ends the program.
    event->accept();
}

void MainWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A small tool window has nothing to show at full screen: some window
    // managers offer to maximise it all the same, and that is undone.
    static constexpr Qt::WindowStates large = Qt::WindowMaximized | Qt::WindowFullScreen;
    if (event->type() == QEvent::WindowStateChange && (windowState() & large))
        QTimer::singleShot(0, this, [this] { setWindowState(windowState() & ~large); });
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event)
{
    menus_->windowMenu()->popup(event->globalPos());
    event->accept();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return QWidget::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
    const auto pressOnColouredArea = [this, button] {
        runReportingErrors(context_.reporter, [this, button] { controller_->PnRecordMouseDown(button); });
    };

    if (widget == PnRecord_ || widget == PnSay_ || widget == pnPause_) {
        // Only the bare area of the coloured panels counts.
        pressOnColouredArea();
        return false;
    }
    // A control: Qt gives a disabled one neither mouse presses nor a context
    // menu. A right press on it opens the window's menu, as anywhere else;
    // the speed buttons are drawn on their column, so a left press on a
    // disabled one is a press on the column.
    if (widget->isEnabled())
        return false;
    if (button == Qt::RightButton)
        menus_->windowMenu()->popup(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
    else if (qobject_cast<QToolButton*>(widget) != nullptr)
        pressOnColouredArea();
    return true;
}

void MainWindow::WMUser()
{
    runReportingErrors(context_.reporter, [this] { controller_->WMUser(); });
}

void MainWindow::Exit1Execute()
{
    close();
}

void MainWindow::About1Execute()
{
    context_.dialogs.showMessage(applicationTitle(), QStringLiteral("https://corvantis.org/\n"
                                                                    "https://corvantis.org/help/"));
}

void MainWindow::Microphone1Execute()
{
    context_.shell.startProgram(QStringLiteral("pavucontrol"), {QStringLiteral("--tab=4")});
}

void MainWindow::Help1Execute()
{
    if (QFileInfo::exists(locations_.helpFile))
        context_.shell.openDocument(locations_.helpFile);
    else
        context_.dialogs.showMessage(applicationTitle(),
                                     QLatin1Char('"') + locations_.helpFile + QStringLiteral("\" is not found!"));
}

} // namespace corvantis
