#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace corvantis {

// An interval timer with the rules that the controller's handlers rely on:
// enabling a running timer does not restart it; a restart is a stop and a
// start, which begins a full interval anew; changing the interval restarts a
// running timer only when the value really changes.
class ToolkitTimer : public QObject {
    Q_OBJECT
public:
    ToolkitTimer(const QString& name, int intervalMs, QObject* parent = nullptr);

    void setTick(std::function<void()> tick) { tick_ = std::move(tick); }

    void enable();
    void disable();
    void restart();
    bool isRunning() const { return timer_.isActive(); }

    int interval() const { return timer_.interval(); }
    void setInterval(int intervalMs);

private:
    QTimer timer_;
    std::function<void()> tick_;
};

} // namespace corvantis
