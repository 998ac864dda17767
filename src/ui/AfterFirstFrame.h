#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace corvantis {

// Runs a step once the window has shown its first frame: at the first
// expose of its native window, the widget paints and flushes, and the step
// runs from the event loop right after that. Work that the first frame does
// not need waits here, so that the window appears as soon as it can.
class AfterFirstFrame : public QObject {
    Q_OBJECT
public:
    // The window's native window must exist (winId()).
    AfterFirstFrame(QWidget& window, std::function<void()> step, QObject* parent = nullptr);

    bool done() const { return done_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> step_;
    bool done_ = false;
    bool queued_ = false;
};

} // namespace corvantis
