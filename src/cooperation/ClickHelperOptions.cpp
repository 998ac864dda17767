#include "cooperation/ClickHelperOptions.h"

#include "command/Commands.h"
#include "cooperation/MarkerWindow.h"
#include "platform/Shell.h"

#include <QFileInfo>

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
    commands.middleButtonOption.setVisible(QFileInfo(paths.middle).isFile());
    commands.rightButtonOption.setVisible(QFileInfo(paths.right).isFile());
}

void ClickHelperOptions::applyMiddleButtonOption()
{
    if (middleMarker_)
        middleMarker_->follow(middleOption_.isChecked());
    if (focusMainWindow_)
        focusMainWindow_();
    if (middleOption_.isChecked())
        startHelper(paths_.middle);
    if (rightOption_.isChecked())
        startHelper(paths_.right);
}

void ClickHelperOptions::applyRightButtonOption()
{
    if (rightMarker_)
        rightMarker_->follow(rightOption_.isChecked());
    if (focusMainWindow_)
        focusMainWindow_();
    if (rightOption_.isChecked())
        startHelper(paths_.right);
}

void ClickHelperOptions::startHelper(const QString& path)
{
    // An option ticked by the window settings may outlive its helper file;
    // then nothing is started, and the shell is not asked to open the
    // missing file as a document at every refresh.
    if (QFileInfo(path).isFile())
        shell_.open(path);
}

void ClickHelperOptions::refresh()
{
    // Both markers follow their option, and each ticked helper is started
    // once: the middle handler's start of the right helper and the right
    // handler's own would start it twice.
    if (middleMarker_)
        middleMarker_->follow(middleOption_.isChecked());
    if (rightMarker_)
        rightMarker_->follow(rightOption_.isChecked());
    if (focusMainWindow_)
        focusMainWindow_();
    if (middleOption_.isChecked())
        startHelper(paths_.middle);
    if (rightOption_.isChecked())
        startHelper(paths_.right);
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
