#pragma once

#include <QByteArray>
#include <QList>

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

// A connection of the test's own to the X server, apart from the toolkit's:
// it looks at windows as another program sees them and sends raw events.
class XProbe {
public:
    XProbe() : connection_(xcb_connect(nullptr, &screen_))
    {
        if (xcb_connection_has_error(connection_))
            return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screen_ && it.rem > 0; ++i)
            xcb_screen_next(&it);
        root_ = it.data->root;
    }
    ~XProbe() { xcb_disconnect(connection_); }
    XProbe(const XProbe&) = delete;
    XProbe& operator=(const XProbe&) = delete;

    bool isConnected() const { return root_ != XCB_WINDOW_NONE; }
    xcb_window_t root() const { return root_; }

    xcb_atom_t atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }

    // The raw value of a property; nullopt when the window has none.
    std::optional<QByteArray> property(xcb_window_t window, xcb_atom_t name)
    {
        auto* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr);
        std::optional<QByteArray> value;
        if (reply && reply->type != XCB_ATOM_NONE)
            value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                               xcb_get_property_value_length(reply));
        std::free(reply);
        return value;
    }

    // A property of 32-bit items (ATOM, WINDOW, CARDINAL lists).
    std::vector<std::uint32_t> property32(xcb_window_t window, const char* name)
    {
        const auto value = property(window, atom(name));
        std::vector<std::uint32_t> items;
        if (value && value->size() >= 4) {
            items.resize(static_cast<std::size_t>(value->size()) / 4);
            std::memcpy(items.data(), value->constData(), items.size() * 4);
        }
        return items;
    }

    xcb_window_t activeWindow()
    {
        const auto items = property32(root_, "_NET_ACTIVE_WINDOW");
        return items.empty() ? xcb_window_t{XCB_WINDOW_NONE} : items.front();
    }

    // The parent and the children (bottom to top) of a window.
    // The window that has the keyboard focus, as the server keeps it: a
    // window manager may name the active window before the client, asked to
    // take the focus, has taken it.
    xcb_window_t inputFocus()
    {
        auto* reply = xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
        const xcb_window_t focus = reply ? reply->focus : xcb_window_t{XCB_WINDOW_NONE};
        std::free(reply);
        return focus;
    }

    xcb_window_t parent(xcb_window_t window) { return tree(window).first; }
    std::vector<xcb_window_t> children(xcb_window_t window) { return tree(window).second; }

    // The top-level window (child of the root) that holds window.
    xcb_window_t topLevelOf(xcb_window_t window)
    {
        for (xcb_window_t up = parent(window); up != XCB_WINDOW_NONE && up != root_; up = parent(window))
            window = up;
        return window;
    }

    // Whether a is above b in the stacking order of the root's children.
    bool isAbove(xcb_window_t a, xcb_window_t b)
    {
        const auto stack = children(root_);
        const xcb_window_t topA = topLevelOf(a);
        const xcb_window_t topB = topLevelOf(b);
        std::optional<std::size_t> indexA, indexB;
        for (std::size_t i = 0; i < stack.size(); ++i) {
            if (stack[i] == topA)
                indexA = i;
            if (stack[i] == topB)
                indexB = i;
        }
        return indexA && indexB && *indexA > *indexB;
    }

    // The colour shown at a point of a window, as red, green and blue; all
    // -1 when it cannot be read. For the 24-bit true-colour screens of the
    // test desktop.
    std::array<int, 3> pixel(xcb_window_t window, std::int16_t x, std::int16_t y)
    {
        auto* reply = xcb_get_image_reply(
            connection_, xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, x, y, 1, 1, ~0u), nullptr);
        std::array<int, 3> rgb{-1, -1, -1};
        if (reply && reply->depth == 24 && xcb_get_image_data_length(reply) >= 4) {
            std::uint32_t value = 0;
            std::memcpy(&value, xcb_get_image_data(reply), 4);
            rgb = {int(value >> 16 & 0xff), int(value >> 8 & 0xff), int(value & 0xff)};
        }
        std::free(reply);
        return rgb;
    }

    // The client windows of that class (second string of WM_CLASS) at any
    // depth below the root: a window without WM_CLASS (a window manager's
    // frame, or a frame's wrapper as KWin nests them) is looked into;
    // bottom to top.
    std::vector<xcb_window_t> windowsOfClass(const QByteArray& className)
    {
        std::vector<xcb_window_t> found;
        const xcb_atom_t wmClass = atom("WM_CLASS");
        const auto consider = [&](const auto& self, xcb_window_t window, int depth) -> void {
            const auto value = property(window, wmClass);
            if (value) {
                if (value->split('\0').value(1) == className)
                    found.push_back(window);
                return;
            }
            if (depth < 8) {
                for (xcb_window_t child : children(window))
                    self(self, child, depth + 1);
            }
        };
        for (xcb_window_t top : children(root_))
            consider(consider, top, 0);
        return found;
    }

    // Whether the window and all its ancestors are mapped.
    bool isViewable(xcb_window_t window)
    {
        auto* reply =
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
        const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return viewable;
    }

    // Whether another client holds a passive grab of that mouse button on
    // the root window (a click helper does while it serves). The server is
    // held for the look, so on an X server no other client ever sees the
    // test's own grab. Xwayland ignores that hold: there a helper whose
    // grab fell between the test's grab and its release would be refused.
    bool isButtonGrabbedOnRoot(std::uint8_t button)
    {
        xcb_grab_server(connection_);
        xcb_generic_error_t* error = xcb_request_check(
            connection_,
            xcb_grab_button_checked(connection_, 0, root_, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                                    XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, XCB_CURSOR_NONE, button, XCB_MOD_MASK_ANY));
        const bool grabbed = error != nullptr;
        std::free(error);
        if (!grabbed)
            xcb_ungrab_button(connection_, button, root_, XCB_MOD_MASK_ANY);
        xcb_ungrab_server(connection_);
        xcb_flush(connection_);
        return grabbed;
    }

    // Whether another client holds the keyboard (an open popup menu does).
    // Asked by a grab on a window of our own that is never mapped: the
    // server answers "already grabbed" when someone holds the keyboard and
    // "not viewable" otherwise, so the question never takes the keyboard
    // itself. A probe that took it, however briefly, would make the grab of
    // a menu opening at that moment fail; a server grab around it does not
    // help on Xwayland, which ignores the server grabs of all but its
    // window manager.
    bool isKeyboardGrabbed()
    {
        if (unmapped_ == XCB_WINDOW_NONE) {
            unmapped_ = xcb_generate_id(connection_);
            xcb_create_window(connection_, XCB_COPY_FROM_PARENT, unmapped_, root_, -1, -1, 1, 1, 0,
                              XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        }
        auto* reply = xcb_grab_keyboard_reply(
            connection_,
            xcb_grab_keyboard(connection_, 0, unmapped_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr);
        const bool grabbed = reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
        if (reply && reply->status == XCB_GRAB_STATUS_SUCCESS)
            xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
        std::free(reply);
        xcb_flush(connection_);
        return grabbed;
    }

    void sendClientMessage(xcb_window_t window, xcb_atom_t type, std::uint8_t format, const std::uint32_t (&data)[3])
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = format;
        event.window = window;
        event.type = type;
        std::memcpy(event.data.data32, data, sizeof data);
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(connection_);
    }

private:
    xcb_window_t unmapped_ = XCB_WINDOW_NONE;

    std::pair<xcb_window_t, std::vector<xcb_window_t>> tree(xcb_window_t window)
    {
        auto* reply = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr);
        if (!reply)
            return {XCB_WINDOW_NONE, {}};
        const xcb_window_t* first = xcb_query_tree_children(reply);
        std::pair result{reply->parent,
                         std::vector<xcb_window_t>(first, first + xcb_query_tree_children_length(reply))};
        std::free(reply);
        return result;
    }

    int screen_ = 0;
    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
};
