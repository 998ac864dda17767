/*
 * Maps a keysym to a keycode by scanning the server's keyboard mapping, then sends a synthetic
 * KeyPress and KeyRelease to a window. The root window is read once, at construction. A root of
 * XCB_WINDOW_NONE makes every lookup return 0, so nothing is posted.
 */
#include "cooperation/X11KeyPoster.h"

#include "platform/X11WindowServices.h"
#include "x11/WindowLookup.h"
#include "x11/XcbReply.h"

#include <memory>

namespace corvantis {

X11KeyPoster::X11KeyPoster(xcb_connection_t* connection, int screenNumber)
    : connection_(connection),
      root_(x11::rootOfScreen(connection, screenNumber))
{
}

std::unique_ptr<X11KeyPoster> X11KeyPoster::forApplication()
{
    return std::make_unique<X11KeyPoster>(X11WindowServices::applicationConnection(),
                                          X11WindowServices::applicationScreenNumber());
}

xcb_keycode_t X11KeyPoster::keycodeOf(std::uint32_t keysym)
{
    if (root_ == XCB_WINDOW_NONE)
        return 0;
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    // Example: min_keycode 8 and max_keycode 255 give 248 keycodes, all fetched in one request.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    x11::XcbReply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, static_cast<std::uint8_t>(count)),
        nullptr));
    if (!mapping || mapping->keysyms_per_keycode == 0)
        return 0;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int total = xcb_get_keyboard_mapping_keysyms_length(mapping.get());
    for (int i = 0; i < total; ++i) {
        if (keysyms[i] == keysym)
            return static_cast<xcb_keycode_t>(setup->min_keycode + i / mapping->keysyms_per_keycode);
    }
    return 0;
}

bool X11KeyPoster::postKeyPress(WindowId window, std::uint32_t keysym)
{
    // Ids 0 and 1 mean "the pointer's window" and "the focus" to SendEvent.
    if (window <= 1)
        return false;
    const xcb_keycode_t keycode = keycodeOf(keysym);
    if (keycode == 0)
        return false;
    // The release is sent only if the press succeeded; a failed press returns false and sends no
    // release.
    return send(window, XCB_KEY_PRESS, keycode) && send(window, XCB_KEY_RELEASE, keycode);
}

bool X11KeyPoster::send(WindowId window, std::uint8_t type, xcb_keycode_t keycode)
{
    xcb_key_press_event_t event{};
    event.response_type = type;
    event.detail = keycode;
    event.time = XCB_CURRENT_TIME;
    event.root = root_;
    event.event = window;
    event.child = XCB_WINDOW_NONE;
    event.same_screen = 1;
    // No event mask: the event goes to the client that created the window.
    const xcb_void_cookie_t cookie =
        xcb_send_event_checked(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    const bool sent = !x11::requestFailed(connection_, cookie);
    xcb_flush(connection_);
    return sent;
}

} // namespace corvantis
