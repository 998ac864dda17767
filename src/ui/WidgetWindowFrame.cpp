#include "ui/WidgetWindowFrame.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace corvantis {

namespace {

// Until the window manager publishes the frame, Qt guesses it from window
// geometries that may lag behind; a side below zero is such a guess, not a
// frame.
bool isFrame(const QMargins& margins)
{
    return margins.left() >= 0 && margins.top() >= 0 && margins.right() >= 0 && margins.bottom() >= 0;
}

} // namespace

WidgetWindowFrame::WidgetWindowFrame(QWidget& window, QObject* parent) : QObject(parent), window_(window) {}

QMargins WidgetWindowFrame::frameMargins() const
{
    const QWindow* handle = window_.windowHandle();
    if (handle && window_.isVisible()) {
        const QMargins margins = handle->frameMargins();
        if (!margins.isNull() && isFrame(margins))
            return margins;
    }
    // Closed, as at shutdown, the window has no frame the window system
    // could tell; the widget keeps the one it last had. Before the window
    // was first framed, that is none.
    const QRect outer = window_.frameGeometry();
    const QRect inner = window_.geometry();
    const QMargins kept(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                        outer.bottom() - inner.bottom());
    return isFrame(kept) ? kept : QMargins();
}

QRect WidgetWindowFrame::frameGeometry() const
{
    // For a minimised window, the client area it gets back when restored.
    const QRect client = window_.isMinimized() ? window_.normalGeometry() : window_.geometry();
    return client.marginsAdded(frameMargins());
}

void WidgetWindowFrame::placeFrame(const QRect& bounds, const QMargins& margins)
{
    // The client area inside the frame; with no frame, the whole bounds.
    const QRect client = bounds.marginsRemoved(margins);
    window_.setGeometry(client.x(), client.y(), std::max(1, client.width()), std::max(1, client.height()));
}

void WidgetWindowFrame::setFrameGeometry(const QRect& bounds)
{
    placeFrame(bounds, frameMargins());
    if (!window_.windowHandle())
        window_.winId();
    QWindow* handle = window_.windowHandle();
    if (window_.isVisible() || !handle) {
        stopWaiting();
        return;
    }
    // Not shown yet: the frame is known once the framed window is first
    // exposed; by then the window manager has put the window into its frame.
    pendingBounds_ = bounds;
    watched_ = handle;
    handle->installEventFilter(this);
}

void WidgetWindowFrame::stopWaiting()
{
    pendingBounds_.reset();
    if (watched_)
        watched_->removeEventFilter(this);
    watched_ = nullptr;
}

bool WidgetWindowFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == watched_ && pendingBounds_ && event->type() == QEvent::Expose && watched_->isExposed()) {
        const QRect bounds = *pendingBounds_;
        stopWaiting();
        placeFrame(bounds, frameMargins());
    }
    return QObject::eventFilter(watched, event);
}

WindowFrameAccess WidgetWindowFrame::access()
{
    return {[this] { return frameGeometry(); }, [this](const QRect& bounds) { setFrameGeometry(bounds); }};
}

} // namespace corvantis
