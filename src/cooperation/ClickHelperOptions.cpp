#include "cooperation/ClickHelperOptions.h"

#include "command/CommandTable.h"
#include "cooperation/MarkerWindow.h"
#include "platform/Shell.h"

#include <QFileInfo>

namespace corvantis {

namespace {

constexpr char middleOption[] = "MiddleButtonInAnyProgram0";
constexpr char rightOption[] = "RightButtonInAnyProgram0";
constexpr int startDelayMs = 1000;

} // namespace

ClickHelperOptions::ClickHelperOptions(CommandTable& commands, ClickHelperPaths paths, Shell& shell,
                                       MarkerWindow* middleMarker, MarkerWindow* rightMarker,
                                       FocusMainWindow focusMainWindow, QObject* parent)
    : QObject(parent),
      commands_(commands),
      paths_(std::move(paths)),
      shell_(shell),
      middleMarker_(middleMarker),
      rightMarker_(rightMarker),
      focusMainWindow_(std::move(focusMainWindow))
{
    commands_[QLatin1String(middleOption)].setHandler([this] { applyMiddleButtonOption(); });
    commands_[QLatin1String(rightOption)].setHandler([this] { applyRightButtonOption(); });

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

void ClickHelperOptions::offerOptions(CommandTable& commands, const ClickHelperPaths& paths)
{
    commands[QLatin1String(middleOption)].setVisible(QFileInfo(paths.middle).isFile());
    commands[QLatin1String(rightOption)].setVisible(QFileInfo(paths.right).isFile());
}

bool ClickHelperOptions::isTicked(const char* option) const
{
    return commands_[QLatin1String(option)].isChecked();
}

void ClickHelperOptions::applyMiddleButtonOption()
{
    if (middleMarker_)
        middleMarker_->follow(isTicked(middleOption));
    if (focusMainWindow_)
        focusMainWindow_();
    if (isTicked(middleOption))
        startHelper(paths_.middle);
    if (isTicked(rightOption))
        startHelper(paths_.right);
}

void ClickHelperOptions::applyRightButtonOption()
{
    if (rightMarker_)
        rightMarker_->follow(isTicked(rightOption));
    if (focusMainWindow_)
        focusMainWindow_();
    if (isTicked(rightOption))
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
    applyMiddleButtonOption();
    applyRightButtonOption();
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
