#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

// Takes a client window in as KWin does, from a connection of its own (as a
// window manager's): a frame at the root, a wrapper inside the frame, and
// the client inside the wrapper, two levels below the root; neither frame
// nor wrapper carries WM_CLASS. The client gets WM_STATE (normal) and is
// shown. The frame is override-redirect so that the test desktop's own
// window manager leaves it alone. When the fixture ends, its connection
// closes and the save-set puts the client back at the root.
class NestedFrame {
public:
    explicit NestedFrame(xcb_window_t client) : connection_(xcb_connect(nullptr, &screen_)), client_(client)
    {
        if (xcb_connection_has_error(connection_))
            return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screen_ && it.rem > 0; ++i)
            xcb_screen_next(&it);
        const xcb_screen_t* screen = it.data;

        frame_ = xcb_generate_id(connection_);
        const std::uint32_t frameValues[] = {screen->black_pixel, 1};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, frame_, screen->root, 40, 40, 200, 140, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, frameValues);
        wrapper_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, wrapper_, frame_, 4, 24, 192, 112, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_change_save_set(connection_, XCB_SET_MODE_INSERT, client_);
        xcb_reparent_window(connection_, client_, wrapper_, 0, 0);

        const char name[] = "WM_STATE";
        auto* atom =
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr);
        if (atom) {
            const std::uint32_t normalState[] = {1, XCB_WINDOW_NONE};
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, client_, atom->atom, atom->atom, 32, 2,
                                normalState);
            std::free(atom);
        }
        xcb_map_window(connection_, client_);
        xcb_map_window(connection_, wrapper_);
        xcb_map_window(connection_, frame_);
        // Done once the server has answered a request sent after them all.
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
    ~NestedFrame() { xcb_disconnect(connection_); }
    NestedFrame(const NestedFrame&) = delete;
    NestedFrame& operator=(const NestedFrame&) = delete;

    bool isReady() const { return frame_ != XCB_WINDOW_NONE; }
    xcb_window_t frame() const { return frame_; }
    xcb_window_t wrapper() const { return wrapper_; }

private:
    int screen_ = 0;
    xcb_connection_t* connection_;
    xcb_window_t client_;
    xcb_window_t frame_ = XCB_WINDOW_NONE;
    xcb_window_t wrapper_ = XCB_WINDOW_NONE;
};
