/*
 * Builds the X client message that carries a WindowMessage and sends it as a checked request. The
 * sender learns whether the target window exists, then flushes the connection. windowMessageEvent
 * only fills the event; postWindowMessage sends it and reports the server's verdict.
 */
#include "x11/WindowMessage.h"

#include "x11/XcbReply.h"

namespace corvantis::x11 {

xcb_client_message_event_t windowMessageEvent(xcb_window_t window, xcb_atom_t messageAtom, const WindowMessage& message)
{
    // Value-initialised so that every field not set below goes out as zero, including data32[3]
    // and data32[4].
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = messageAtom;
    event.data.data32[0] = message.number;
    event.data.data32[1] = message.wParam;
    event.data.data32[2] = message.lParam;
    return event;
}

bool postWindowMessage(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t messageAtom,
                       const WindowMessage& message)
{
    const xcb_client_message_event_t event = windowMessageEvent(window, messageAtom, message);
    const bool sent = !requestFailed(connection, xcb_send_event_checked(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                                                        reinterpret_cast<const char*>(&event)));
    xcb_flush(connection);
    return sent;
}

} // namespace corvantis::x11
