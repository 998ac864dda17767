#pragma once

#include <xcb/xcb.h>

#include <cstdint>

namespace corvantis {

// An X11 window id.
using WindowId = std::uint32_t;

// A message posted from one program to another program's window: a number
// and two parameters, never answered.
struct WindowMessage {
    std::uint32_t number = 0;
    std::uint32_t wParam = 0;
    std::uint32_t lParam = 0;

    friend bool operator==(const WindowMessage&, const WindowMessage&) = default;
};

namespace x11 {

// The event that carries message to window: a client message of format 32
// and type messageAtom (CORVANTIS_WINDOW_MESSAGE) with number, wParam and
// lParam in data32[0..2].
xcb_client_message_event_t windowMessageEvent(xcb_window_t window, xcb_atom_t messageAtom,
                                              const WindowMessage& message);

// Sends the event of windowMessageEvent with no propagation and no event
// mask, so that it goes to the client that created the window; waits for
// the X server to accept it (to learn whether the window exists), never for
// the receiving program. Returns false when the window does not exist.
bool postWindowMessage(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t messageAtom,
                       const WindowMessage& message);

} // namespace x11

} // namespace corvantis
