#pragma once

// A connection to the X display for the cooperation benchmarks: windows of a
// given class, window messages, real input through XTEST, passive grabs
// looked at from outside, and the figures of a process from /proc.

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace corvantis::bench {

using Clock = std::chrono::steady_clock;

[[noreturn]] inline void fail(const char* bench, const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", bench, message.c_str());
    std::exit(1);
}

inline double msSince(Clock::time_point start, Clock::time_point end = Clock::now())
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

struct Spread {
    double median;
    double min;
    double max;
};

inline Spread spreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

inline const char* verdict(bool met)
{
    return met ? "met" : "MISSED";
}

// name_median with its goal (a bound in ms) and whether it is met, then
// name_min and name_max, with the given decimals.
inline void printSpreadAgainstGoal(const char* name, const Spread& spread, double goalMs, int decimals = 3)
{
    std::printf("%s_median: %.*f ms (goal < %.0f ms: %s)\n", name, decimals, spread.median, goalMs,
                verdict(spread.median < goalMs));
    std::printf("%s_min: %.*f ms\n", name, decimals, spread.min);
    std::printf("%s_max: %.*f ms\n", name, decimals, spread.max);
}

class BenchDisplay {
public:
    explicit BenchDisplay(const char* bench) : bench_(bench)
    {
        int screen = 0;
        c_ = xcb_connect(nullptr, &screen);
        if (xcb_connection_has_error(c_))
            fail(bench_, "cannot connect to the X display; run me inside scripts/with-desktop");
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
        for (int i = 0; i < screen && it.rem > 1; ++i)
            xcb_screen_next(&it);
        screen_ = it.data;
        windowMessage_ = atom("CORVANTIS_WINDOW_MESSAGE");
    }
    ~BenchDisplay() { xcb_disconnect(c_); }
    BenchDisplay(const BenchDisplay&) = delete;
    BenchDisplay& operator=(const BenchDisplay&) = delete;

    xcb_connection_t* connection() const { return c_; }
    xcb_window_t root() const { return screen_->root; }

    xcb_atom_t atom(const char* name)
    {
        auto* reply =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return result;
    }

    // A top-level window of that WM_CLASS class, out of the window
    // manager's hands, mapped unless asked otherwise.
    xcb_window_t createWindow(const std::string& className, std::int16_t x, std::int16_t y, std::uint16_t width,
                              std::uint16_t height, bool mapped = true)
    {
        const xcb_window_t window = xcb_generate_id(c_);
        const std::uint32_t values[] = {screen_->white_pixel, 1u};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, root(), x, y, width, height, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        const std::string wmClass = "corvantis-bench" + std::string(1, '\0') + className + '\0';
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            std::uint32_t(wmClass.size()), wmClass.data());
        if (mapped)
            xcb_map_window(c_, window);
        sync();
        return window;
    }

    // A round trip: every request sent before is done.
    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    // Waits for a window message of that number at window; false after
    // timeoutMs without one.
    bool waitForMessage(xcb_window_t window, std::uint32_t number, int timeoutMs)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < deadline) {
            xcb_generic_event_t* event = xcb_poll_for_event(c_);
            if (!event) {
                if (xcb_connection_has_error(c_))
                    fail(bench_, "lost the connection to the X display");
                waitReadable(deadline);
                continue;
            }
            bool found = false;
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                found =
                    message->window == window && message->type == windowMessage_ && message->data.data32[0] == number;
            }
            std::free(event);
            if (found)
                return true;
        }
        return false;
    }

    // The window that the window manager calls active.
    xcb_window_t activeWindow()
    {
        auto* reply = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, root(), atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1), nullptr);
        xcb_window_t active = XCB_WINDOW_NONE;
        if (reply && xcb_get_property_value_length(reply) == 4)
            std::memcpy(&active, xcb_get_property_value(reply), 4);
        std::free(reply);
        return active;
    }

    // A real press and release through XTEST, where the pointer is.
    void clickButton(std::uint8_t button)
    {
        xcb_test_fake_input(c_, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_flush(c_);
    }

    void pressKey(xcb_keycode_t key)
    {
        xcb_test_fake_input(c_, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(c_, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_flush(c_);
    }

    void movePointer(std::int16_t x, std::int16_t y)
    {
        xcb_warp_pointer(c_, XCB_WINDOW_NONE, root(), 0, 0, 0, 0, x, y);
        sync();
    }

    // The key code that carries the key symbol; 0 when none does.
    xcb_keycode_t keycodeOf(std::uint32_t keysym)
    {
        const xcb_setup_t* setup = xcb_get_setup(c_);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto* reply = xcb_get_keyboard_mapping_reply(
            c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, std::uint8_t(count)), nullptr);
        xcb_keycode_t found = 0;
        if (reply) {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
            for (int i = 0; i < count * reply->keysyms_per_keycode && found == 0; ++i) {
                if (syms[i] == keysym)
                    found = xcb_keycode_t(setup->min_keycode + i / reply->keysyms_per_keycode);
            }
        }
        std::free(reply);
        return found;
    }

    // Whether another client holds a passive grab of the button on the
    // root; looked at with the server held, so nobody sees ours.
    bool isButtonGrabbedOnRoot(std::uint8_t button)
    {
        xcb_grab_server(c_);
        xcb_generic_error_t* error =
            xcb_request_check(c_, xcb_grab_button_checked(c_, 0, root(), XCB_EVENT_MASK_BUTTON_PRESS,
                                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE,
                                                          XCB_CURSOR_NONE, button, XCB_MOD_MASK_ANY));
        const bool grabbed = error != nullptr;
        std::free(error);
        if (!grabbed)
            xcb_ungrab_button(c_, button, root(), XCB_MOD_MASK_ANY);
        xcb_ungrab_server(c_);
        sync();
        return grabbed;
    }

private:
    void waitReadable(Clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return;
        fd_set readable;
        FD_ZERO(&readable);
        const int fd = xcb_get_file_descriptor(c_);
        FD_SET(fd, &readable);
        timeval timeout{left / 1000000, left % 1000000};
        select(fd + 1, &readable, nullptr, nullptr, &timeout);
    }

    const char* bench_;
    xcb_connection_t* c_ = nullptr;
    const xcb_screen_t* screen_ = nullptr;
    xcb_atom_t windowMessage_ = XCB_ATOM_NONE;
};

// Resident memory of a process in KiB; -1 when it cannot be read.
inline long residentKib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// User and system CPU time of a process in milliseconds; -1 when it cannot
// be read.
inline double cpuMs(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14)
            utime = std::stoul(field);
        if (i == 15) {
            stime = std::stoul(field);
            break;
        }
    }
    return double(utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

} // namespace corvantis::bench
