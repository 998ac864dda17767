#include "cooperation/X11KeyPoster.h"

#include "platform/X11WindowServices.h"

#include <cstdlib>
#include <memory>

namespace corvantis {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

} // namespace

X11KeyPoster::X11KeyPoster(xcb_connection_t* connection, int screenNumber) : connection_(connection)
{
    if (xcb_connection_has_error(connection_))
        return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screenNumber && it.rem > 1; ++i)
        xcb_screen_next(&it);
    root_ = it.data->root;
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
    const int count = setup->max_keycode - setup->min_keycode + 1;
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, FreeDeleter> mapping(xcb_get_keyboard_mapping_reply(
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
    xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
    const bool sent = error == nullptr;
    std::free(error);
    xcb_flush(connection_);
    return sent;
}

} // namespace corvantis
