#pragma once

#include "platform/WindowServices.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>

namespace corvantis {

// Posts a key press and its release to another program's window as
// synthetic KeyPress and KeyRelease events, delivered to the client that
// created the window. Nothing waits for that program.
class X11KeyPoster {
public:
    // On the connection (not owned), with the root of screen screenNumber;
    // with no connection nothing is ever posted.
    X11KeyPoster(xcb_connection_t* connection, int screenNumber);

    // On the application's own X connection. Needs a QGuiApplication.
    static std::unique_ptr<X11KeyPoster> forApplication();

    // The key that carries keysym on this server's keyboard; 0 when none.
    xcb_keycode_t keycodeOf(std::uint32_t keysym);

    // Press and release of the key of keysym; false when the window is gone
    // or no key carries the keysym.
    bool postKeyPress(WindowId window, std::uint32_t keysym);

private:
    bool send(WindowId window, std::uint8_t type, xcb_keycode_t keycode);

    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
};

} // namespace corvantis
