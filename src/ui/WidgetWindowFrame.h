#pragma once

#include "settings/WindowSettingsApplier.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWindow>

#include <optional>

class QWidget;

namespace corvantis {

// The outer frame of a top-level widget, as the window settings store it.
//
// Qt positions a top-level window by its frame but sizes it by its client
// area, and the frame's size is known only once the window manager has
// framed the shown window. Outer bounds set before the window is shown are
// taken by the client area for the moment, and set again as outer bounds
// when the framed window is first exposed.
class WidgetWindowFrame : public QObject {
    Q_OBJECT
public:
    explicit WidgetWindowFrame(QWidget& window, QObject* parent = nullptr);

    // The outer bounds; for a minimised window, those it has when restored.
    QRect frameGeometry() const;
    // Sets the outer bounds.
    void setFrameGeometry(const QRect& bounds);

    // The two above, for WindowSettingsApplier. This object must outlive it.
    WindowFrameAccess access();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The frame around the client area; none while it is not known.
    QMargins frameMargins() const;
    void placeFrame(const QRect& bounds, const QMargins& margins);
    void stopWaiting();

    QWidget& window_;
    std::optional<QRect> pendingBounds_;
    QPointer<QWindow> watched_;
};

} // namespace corvantis
