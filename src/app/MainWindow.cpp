#include "app/MainWindow.h"

#include "ui/ColourPanel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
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

template <typename Panel = QWidget> Panel* panel(const char* name, QWidget* parent)
{
    auto* widget = new Panel(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Screen readers learn that the window is an application's frame (its
// title, its controls inside), as they do of other programs' main windows;
// Qt makes a plain widget a client area.
QAccessibleInterface* accessibleMainWindow(const QString& className, QObject* object)
{
    if (className != QLatin1String("corvantis::MainWindow") || !object || !object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

QFont buttonFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    return font;
}

} // namespace

MainWindow::MainWindow()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    static const bool accessibleAsFrame = [] {
        QAccessible::installFactory(accessibleMainWindow);
        return true;
    }();
    static_cast<void>(accessibleAsFrame);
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
    resize(designClientWidth, designClientHeight);
    move(designLeft, designTop);

    // While enabled, the quick-save button has a menu of its own; while
    // disabled, a right click on it reaches the column and the window's menu.
    quickSaveButton_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(quickSaveButton_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { emit saveButtonMenuRequested(quickSaveButton_->mapToGlobal(at)); });
}

void MainWindow::createControls()
{
    formPanel_ = panel("PnForm", this);
    formPanel_->setAutoFillBackground(true);
    mainPanel_ = panel<ColourPanel>("PnMain", formPanel_);
    buttonsPanel_ = panel("pnMain2", mainPanel_);
    recordPanel_ = panel("PnRecord", buttonsPanel_);
    recordButton_ = new QPushButton(recordPanel_);
    recordButton_->setObjectName(QStringLiteral("BtRecord"));
    recordButton_->setFont(buttonFont());
    sayPanel_ = panel("PnSay", buttonsPanel_);
    sayButton_ = new QPushButton(sayPanel_);
    sayButton_->setObjectName(QStringLiteral("BtSay"));
    sayButton_->setFont(buttonFont());
    pausePanel_ = panel<ColourPanel>("pnPause", mainPanel_);
    pauseButton_ = new QToolButton(pausePanel_);
    pauseButton_->setObjectName(QStringLiteral("SpeedButton1"));
    quickSaveButton_ = new QToolButton(pausePanel_);
    quickSaveButton_->setObjectName(QStringLiteral("sbS"));
    for (QToolButton* speedButton : {pauseButton_, quickSaveButton_}) {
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
    pauseButton_->setGeometry(5, 5, 24, 21);
    quickSaveButton_->setGeometry(5, 27, 24, 21);
    rightButtonCheckBox_ = new QCheckBox(pausePanel_);
    rightButtonCheckBox_->setObjectName(QStringLiteral("CheckBox1"));
    middleButtonCheckBox_ = new QCheckBox(formPanel_);
    middleButtonCheckBox_->setObjectName(QStringLiteral("cbMiddleButtonInAnyProgram"));
    for (QCheckBox* box : {rightButtonCheckBox_, middleButtonCheckBox_}) {
        box->setFixedSize(16, 16);
        box->setCheckable(true);
    }
    // The middle-button box straddles the two columns, above both.
    middleButtonCheckBox_->raise();

    setTabOrder(recordButton_, sayButton_);
    setTabOrder(sayButton_, rightButtonCheckBox_);
    setTabOrder(rightButtonCheckBox_, middleButtonCheckBox_);

    for (QWidget* clickable :
         std::initializer_list<QWidget*>{recordPanel_, sayPanel_, pausePanel_, recordButton_, sayButton_, pauseButton_,
                                         quickSaveButton_, rightButtonCheckBox_, middleButtonCheckBox_})
        clickable->installEventFilter(this);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOutControls();
}

void MainWindow::layOutControls()
{
    // The panels take their places for the client size first.
    const int width = this->width();
    const int height = this->height();
    formPanel_->setGeometry(0, 0, width, height);
    mainPanel_->setGeometry(0, 0, width, height);
    const int leftWidth = std::max(0, width - pauseColumnWidth);
    buttonsPanel_->setGeometry(0, 0, leftWidth, height);
    pausePanel_->setGeometry(leftWidth, 0, pauseColumnWidth, height);
    rightButtonCheckBox_->move(pauseColumnWidth - 3 - rightButtonCheckBox_->width(),
                               height - 4 - rightButtonCheckBox_->height());
    middleButtonCheckBox_->move(width - 22 - middleButtonCheckBox_->width(),
                                height - 4 - middleButtonCheckBox_->height());

    // Then the buttons: both of one size, inset from the left, three
    // quarters as wide as the left column, the band of "Record" taking half
    // the height.
    const int recordBandHeight = (buttonsPanel_->height() + buttonInset) / 2;
    recordPanel_->setGeometry(0, 0, leftWidth, recordBandHeight);
    sayPanel_->setGeometry(0, recordBandHeight, leftWidth, std::max(0, height - recordBandHeight));
    const int buttonHeight = std::max(0, recordBandHeight - 2 * buttonInset);
    const int buttonWidth = (recordPanel_->width() * 3) / 4;
    recordButton_->setGeometry(buttonInset, buttonInset, buttonWidth, buttonHeight);
    sayButton_->setGeometry(buttonInset, 0, buttonWidth, buttonHeight);
}

bool MainWindow::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        applyMinimumOuterSize();
        emit activated();
        break;
    case QEvent::WindowDeactivate:
        emit deactivated();
        break;
    case QEvent::Show:
        applyMinimumOuterSize();
        if (!event->spontaneous())
            emit shown();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void MainWindow::applyMinimumOuterSize()
{
    // Qt bounds the client area; the minimum is one of the outer frame.
    // Before the window manager has published the frame, Qt may guess it
    // from a window geometry that lags behind, and the guess can come out
    // below zero: that is no frame, and must not raise the minimum (it once
    // grew the window by the size of the whole client area).
    const QSize frame = (frameGeometry().size() - size()).expandedTo(QSize(0, 0));
    setMinimumSize(std::max(1, minimumOuterWidth - frame.width()), std::max(1, minimumOuterHeight - frame.height()));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Closing needs no confirmation; closing this window ends the program.
    event->accept();
}

void MainWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange
        && (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized) && !isMinimized())
        emit restoredFromMinimised();
    // A small tool window has nothing to show at full screen: some window
    // managers offer to maximise it all the same, and that is undone.
    static constexpr Qt::WindowStates large = Qt::WindowMaximized | Qt::WindowFullScreen;
    if (event->type() == QEvent::WindowStateChange && (windowState() & large))
        QTimer::singleShot(0, this, [this] { setWindowState(windowState() & ~large); });
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event)
{
    emit menuRequested(event->globalPos());
    event->accept();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return QWidget::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    const auto* press = static_cast<QMouseEvent*>(event);

    if (widget == recordPanel_ || widget == sayPanel_ || widget == pausePanel_) {
        // Only the bare area of the coloured panels counts.
        emit colouredAreaPressed(press->button());
        return false;
    }
    if (widget == quickSaveButton_ && widget->isEnabled()) {
        // The button's click and its own menu still follow.
        emit saveButtonPressed(press->button());
        return false;
    }
    // A control: Qt gives a disabled one neither mouse presses nor a context
    // menu. A right press on it opens the window's menu, as anywhere else;
    // the speed buttons are drawn on their column, so a left press on a
    // disabled one is a press on the column.
    if (widget->isEnabled())
        return false;
    if (press->button() == Qt::RightButton)
        emit menuRequested(press->globalPosition().toPoint());
    else if (qobject_cast<QToolButton*>(widget) != nullptr)
        emit colouredAreaPressed(press->button());
    return true;
}

} // namespace corvantis
