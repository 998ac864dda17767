#include "ui/AfterFirstFrame.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace corvantis {

AfterFirstFrame::AfterFirstFrame(QWidget& window, std::function<void()> step, QObject* parent)
    : QObject(parent),
      step_(std::move(step))
{
    if (QWindow* native = window.windowHandle())
        native->installEventFilter(this);
}

bool AfterFirstFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && !queued_ && static_cast<QWindow*>(watched)->isExposed()) {
        queued_ = true;
        watched->removeEventFilter(this);
        // The expose is handled (painted and flushed) after the filter has
        // passed it on; the step comes after that.
        QTimer::singleShot(0, this, [this] {
            done_ = true;
            if (step_)
                step_();
        });
    }
    return QObject::eventFilter(watched, event);
}

} // namespace corvantis
