#include "cooperation/ClickHelperOptions.h"

#include "command/Commands.h"
#include "cooperation/MarkerWindow.h"
#include "platform/ProgramFile.h"
#include "platform/Shell.h"

namespace corvantis {

namespace {

constexpr int startDelayMs = 1000;

} // namespace

ClickHelperOptions::ClickHelperOptions(const Commands& commands, ClickHelperPaths paths, Shell& shell,
                                       MarkerWindow* middleMarker, MarkerWindow* rightMarker,
                                       FocusMainWindow focusMainWindow, QObject* parent)
    : QObject(parent),
      middleOption_(commands.middleButtonOption),
      rightOption_(commands.rightButtonOption),
      paths_(std::move(paths)),
      shell_(shell),
      middleMarker_(middleMarker),
      rightMarker_(rightMarker),
      focusMainWindow_(std::move(focusMainWindow))
{
    middleOption_.setHandler([this] { applyMiddleButtonOption(); });
    rightOption_.setHandler([this] { applyRightButtonOption(); });

    startDelay_.setObjectName(QStringLiteral("tmStart"));
    startDelay_.setInterval(startDelayMs);
    connect(&startDelay_, &QTimer::timeout, this, &ClickHelperOptions::onStartDelayElapsed);
    startDelay_.start();
}

void ClickHelperOptions::setMarkerWindows(MarkerWindow* middleMarker, MarkerWindow* rightMarker)
{
    middleMarker_ = middleMarker;
    rightMarker_ = rightMarker;
}

void ClickHelperOptions::offerOptions(const Commands& commands, const ClickHelperPaths& paths)
{
    // A helper file that cannot be started counts as missing.
    commands.middleButtonOption.setVisible(isProgramFile(paths.middle));
    commands.rightButtonOption.setVisible(isProgramFile(paths.right));
}

void ClickHelperOptions::applyMiddleButtonOption()
{
    apply({.middleMarker = true, .rightMarker = false, .middleHelper = true});
}

void ClickHelperOptions::applyRightButtonOption()
{
    apply({.middleMarker = false, .rightMarker = true, .middleHelper = false});
}

void ClickHelperOptions::refresh()
{
    // Both markers follow their option, and each ticked helper is started
    // once: the middle handler's start of the right helper and the right
    // handler's own would start it twice.
    apply({.middleMarker = true, .rightMarker = true, .middleHelper = true});
}

void ClickHelperOptions::apply(Parts parts)
{
    if (parts.middleMarker && middleMarker_)
        middleMarker_->follow(middleOption_.isChecked());
    if (parts.rightMarker && rightMarker_)
        rightMarker_->follow(rightOption_.isChecked());
    if (focusMainWindow_)
        focusMainWindow_();
    // The shell starts only a program file: a helper that is gone, or that
    // cannot be executed, is neither started nor opened as a document, at
    // every refresh.
    if (parts.middleHelper && middleOption_.isChecked())
        shell_.startProgramFile(paths_.middle);
    if (rightOption_.isChecked())
        shell_.startProgramFile(paths_.right);
}

void ClickHelperOptions::requestRefresh()
{
    // One switch between programs activates the window and the application
    // at once; the requests of one pass of the event loop are one refresh.
    if (refreshRequested_)
        return;
    refreshRequested_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            refreshRequested_ = false;
            refresh();
        },
        Qt::QueuedConnection);
}

void ClickHelperOptions::applicationStateChanged(Qt::ApplicationState state)
{
    const bool active = state == Qt::ApplicationActive;
    if (active == active_)
        return;
    active_ = active;
    onApplicationActivated();
}

void ClickHelperOptions::onStartDelayElapsed()
{
    startDelay_.stop();
    refresh();
}

} // namespace corvantis
