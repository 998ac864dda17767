#pragma once

#include "platform/WindowServices.h"

#include <xcb/xcb.h>

#include <memory>

namespace corvantis {

// The window services on an X11 connection, following ICCCM and EWMH:
//  - a window's class is the second string of its WM_CLASS property;
//  - top-level windows are the children of the root window and, for clients
//    that a window manager has reparented into a frame, the children of
//    those frames;
//  - window messages travel as CORVANTIS_WINDOW_MESSAGE client messages of
//    format 32 carrying number, wParam and lParam in data32[0..2], delivered
//    to the client that created the window (see WindowMessageFilter);
//  - activation and the "always on top" state are requests to the window
//    manager (_NET_ACTIVE_WINDOW, _NET_WM_STATE_ABOVE).
//
// The connection is not owned and must outlive this object; on a broken
// connection nothing is found and nothing is sent. Every request is flushed
// before a call returns.
class X11WindowServices final : public WindowServices {
public:
    // Serves on connection, with the root window of screen screenNumber (the
    // first screen when there is no such screen).
    X11WindowServices(xcb_connection_t* connection, int screenNumber);

    // The services on the application's own X connection, for use inside
    // the recorder; nullptr when the application does not run on X11.
    // Needs a QGuiApplication.
    static std::unique_ptr<X11WindowServices> forApplication();

    // The application's own X connection; nullptr when the application does
    // not run on X11.
    static xcb_connection_t* applicationConnection();
    // The screen of DISPLAY, whose root the toolkit's windows live on.
    static int applicationScreenNumber();

    std::optional<WindowId> findTopLevelWindow(const QByteArray& className) override;

    // Waits for the X server to accept the event (to learn whether the
    // window exists), never for the receiving program.
    bool postMessage(WindowId window, const WindowMessage& message) override;

    // With a window manager: asks it to activate the window (as a pager
    // would, so focus-stealing prevention lets it through) and raises the
    // window. Without one: raises the window and gives it the input focus.
    // Returns once the X server has carried the requests out.
    void bringToFront(WindowId window) override;

    // Asks the window manager to add _NET_WM_STATE_ABOVE; the window must be
    // mapped (a window manager only reads the state of unmapped windows from
    // the property when they are mapped, and toolkits rewrite it then).
    void joinTopmostBand(WindowId window) override;

    void setWindowClass(WindowId window, const QByteArray& instanceName, const QByteArray& className) override;

private:
    bool hasWindowManager();
    void sendToRoot(xcb_atom_t type, WindowId window, const std::uint32_t (&data)[5]);
    void ignoreErrors(xcb_void_cookie_t cookie);
    void waitUntilProcessed();

    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t windowMessage_ = XCB_ATOM_NONE;
    xcb_atom_t netActiveWindow_ = XCB_ATOM_NONE;
    xcb_atom_t netWmState_ = XCB_ATOM_NONE;
    xcb_atom_t netWmStateAbove_ = XCB_ATOM_NONE;
    xcb_atom_t netSupportingWmCheck_ = XCB_ATOM_NONE;
};

} // namespace corvantis
