#pragma once

#include "x11/WindowMessage.h"

#include <QByteArray>

#include <optional>

namespace corvantis {

// The services of the window system that the recorder uses to find and
// address top-level windows, its own and other programs'. The X11 one is
// the real thing; tests may replace it.
class WindowServices {
public:
    virtual ~WindowServices() = default;

    // The first top-level window, from the top of the stacking order, whose
    // class (the second string of WM_CLASS) is className, mapped or not.
    virtual std::optional<WindowId> findTopLevelWindow(const QByteArray& className) = 0;

    // Posts the message to the window without waiting for an answer.
    // Returns false when the window does not exist.
    virtual bool postMessage(WindowId window, const WindowMessage& message) = 0;

    // Makes the window the active (foreground) window and raises it.
    virtual void bringToFront(WindowId window) = 0;

    // Asks the window manager to keep the window above normal windows.
    virtual void joinTopmostBand(WindowId window) = 0;

    // Sets WM_CLASS of one of our own windows.
    virtual void setWindowClass(WindowId window, const QByteArray& instanceName, const QByteArray& className) = 0;
};

} // namespace corvantis
