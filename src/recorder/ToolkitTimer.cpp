#include "recorder/ToolkitTimer.h"

namespace corvantis {

ToolkitTimer::ToolkitTimer(const QString& name, int intervalMs, QObject* parent) : QObject(parent)
{
    setObjectName(name);
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (tick_)
            tick_();
    });
}

void ToolkitTimer::enable()
{
    if (!timer_.isActive())
        timer_.start();
}

void ToolkitTimer::disable()
{
    timer_.stop();
}

void ToolkitTimer::restart()
{
    timer_.stop();
    timer_.start();
}

void ToolkitTimer::setInterval(int intervalMs)
{
    if (intervalMs == timer_.interval())
        return;
    // QTimer restarts a running timer with the new interval, and leaves a
    // stopped one stopped.
    timer_.setInterval(intervalMs);
}

} // namespace corvantis
