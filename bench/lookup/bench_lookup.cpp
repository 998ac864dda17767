// bench_lookup: how long finding a client window by its class takes with 300
// windows on the display, for the look-up the programs use (the window
// manager's client list, then a walk of the whole tree) and for the walk of
// the top level and one level of frames that it replaced, kept here only as
// the peer to compare with.
//
// Three displays in turn, each with 300 windows of one client:
//   managed   300 windows the window manager took in (one frame each on
//             openbox); the class looked for is the bottom-most window's
//   nested    300 windows two levels deep as KWin puts them (an
//             override-redirect frame, a wrapper, the client), which no
//             window manager lists; the class is the bottom-most one's
//   absent    the managed display, a class no window has (the click helpers'
//             and the single instance's "is a recorder there?")
// Each look-up runs from a connection of its own, as another program's.

#include "Spread.h"
#include "x11/WindowLookup.h"
#include "x11/XcbReply.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using corvantis::x11::takeReply;

constexpr int windowCount = 300;
constexpr int rounds = 60;

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "bench_lookup: %s\n", message.c_str());
    std::exit(1);
}

// ---- the replaced look-up: the root's children and one level of frames ----
namespace old {

std::optional<std::string> classOf(xcb_connection_t* c, xcb_get_property_cookie_t cookie)
{
    const auto reply = takeReply(xcb_get_property_reply, c, cookie);
    if (!reply || reply->type == XCB_ATOM_NONE)
        return std::nullopt;
    const std::string_view text(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    const std::size_t end = text.find('\0');
    if (end == std::string_view::npos)
        return std::string();
    const std::size_t classEnd = text.find('\0', end + 1);
    return std::string(text.substr(end + 1, classEnd == std::string_view::npos ? classEnd : classEnd - end - 1));
}

std::vector<xcb_window_t> childrenTopFirst(xcb_connection_t* c, xcb_query_tree_cookie_t cookie)
{
    const auto tree = takeReply(xcb_query_tree_reply, c, cookie);
    if (!tree)
        return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    return std::vector<xcb_window_t>(std::make_reverse_iterator(children + count),
                                     std::make_reverse_iterator(children));
}

enum class Match { NoClass, Other, Yes };

std::vector<Match> matchClasses(xcb_connection_t* c, const std::vector<xcb_window_t>& windows, std::string_view name)
{
    std::vector<xcb_get_property_cookie_t> cookies;
    for (xcb_window_t w : windows)
        cookies.push_back(xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024));
    std::vector<Match> result;
    for (const auto& cookie : cookies) {
        const auto cls = classOf(c, cookie);
        result.push_back(!cls ? Match::NoClass : *cls == name ? Match::Yes : Match::Other);
    }
    return result;
}

xcb_window_t findByClass(xcb_connection_t* c, xcb_window_t root, std::string_view name)
{
    xcb_grab_server(c);
    const std::vector<xcb_window_t> tops = childrenTopFirst(c, xcb_query_tree(c, root));
    const std::vector<Match> topMatches = matchClasses(c, tops, name);
    std::vector<xcb_query_tree_cookie_t> cookies(tops.size());
    for (std::size_t i = 0; i < tops.size(); ++i) {
        if (topMatches[i] == Match::NoClass)
            cookies[i] = xcb_query_tree(c, tops[i]);
    }
    std::vector<xcb_window_t> inner;
    std::vector<std::size_t> innerEnd(tops.size());
    for (std::size_t i = 0; i < tops.size(); ++i) {
        if (topMatches[i] == Match::NoClass) {
            const auto children = childrenTopFirst(c, cookies[i]);
            inner.insert(inner.end(), children.begin(), children.end());
        }
        innerEnd[i] = inner.size();
    }
    const std::vector<Match> innerMatches = matchClasses(c, inner, name);
    xcb_window_t found = XCB_WINDOW_NONE;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < tops.size() && found == XCB_WINDOW_NONE; ++i) {
        if (topMatches[i] == Match::Yes)
            found = tops[i];
        for (std::size_t j = begin; j < innerEnd[i] && found == XCB_WINDOW_NONE; ++j) {
            if (innerMatches[j] == Match::Yes)
                found = inner[j];
        }
        begin = innerEnd[i];
    }
    xcb_ungrab_server(c);
    xcb_flush(c);
    return found;
}

} // namespace old

// ---- the display ----

class Display {
public:
    Display() : c_(xcb_connect(nullptr, &screenNumber_))
    {
        if (xcb_connection_has_error(c_))
            fail("no X display");
        screen_ = corvantis::x11::screenOf(c_, screenNumber_);
    }
    ~Display() { xcb_disconnect(c_); }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    xcb_connection_t* connection() const { return c_; }
    xcb_window_t root() const { return screen_->root; }

    xcb_window_t window(xcb_window_t parent, bool overrideRedirect, const char* className)
    {
        const xcb_window_t w = xcb_generate_id(c_);
        const std::uint32_t values[] = {screen_->white_pixel, overrideRedirect ? 1u : 0u};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, parent, 0, 0, 60, 40, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen_->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        if (className) {
            std::string value = std::string("bench\0", 6) + className;
            value.push_back('\0');
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                                static_cast<std::uint32_t>(value.size()), value.data());
        }
        return w;
    }

    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

private:
    int screenNumber_ = 0;
    xcb_connection_t* c_;
    const xcb_screen_t* screen_ = nullptr;
};

std::string classNumber(int i)
{
    return "BenchLookupClass" + std::to_string(i);
}

// Waits until the window manager lists count clients, at least (or, with
// exactly, none more either).
void waitForManaged(Display& display, std::size_t count, bool exactly = false)
{
    xcb_connection_t* c = display.connection();
    const char name[] = "_NET_CLIENT_LIST";
    const auto atom = takeReply(xcb_intern_atom_reply, c, xcb_intern_atom(c, 0, std::strlen(name), name));
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < deadline) {
        const auto list = takeReply(xcb_get_property_reply, c,
                                    xcb_get_property(c, 0, display.root(), atom->atom, XCB_ATOM_WINDOW, 0, 1 << 16));
        const std::size_t listed = list ? static_cast<std::size_t>(xcb_get_property_value_length(list.get())) / 4 : 0;
        if (listed == count || (listed > count && !exactly))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    fail("the window manager did not take in the windows");
}

template <typename Find> void measure(const std::string& name, Find find, xcb_window_t expected)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        const xcb_window_t found = find();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (found != expected) {
            std::printf("# %s: found 0x%x, not 0x%x\n", name.c_str(), found, expected);
            break;
        }
    }
    corvantis::bench::printSpread(name, times, "ms");
    std::printf("%s_found: %d bool\n", name.c_str(), times.size() == rounds ? 1 : 0);
}

void compare(const std::string& display, const std::string& className, xcb_window_t expected)
{
    Display looker;
    const corvantis::x11::WindowLookup lookup(looker.connection(), looker.root());
    measure(
        "lookup_" + display + "_new", [&] { return lookup.findByClass(className); }, expected);
    measure(
        "lookup_" + display + "_old", [&] { return old::findByClass(looker.connection(), looker.root(), className); },
        expected);
}

} // namespace

int main()
{
    std::printf("# %d windows on the display, %d look-ups each\n", windowCount, rounds);
    {
        Display owner;
        xcb_window_t bottom = XCB_WINDOW_NONE;
        for (int i = 0; i < windowCount; ++i) {
            const xcb_window_t w = owner.window(owner.root(), false, classNumber(i).c_str());
            xcb_map_window(owner.connection(), w);
            if (i == 0)
                bottom = w;
        }
        owner.sync();
        waitForManaged(owner, windowCount);
        compare("managed", classNumber(0), bottom);
        compare("absent", "BenchLookupNoSuchClass", XCB_WINDOW_NONE);
    }
    {
        Display owner;
        Display manager;
        // The window manager has let go of the first display's windows,
        // whose ids the new ones may take.
        waitForManaged(owner, 0, true);
        std::vector<xcb_window_t> clients;
        for (int i = 0; i < windowCount; ++i)
            clients.push_back(owner.window(owner.root(), false, classNumber(i).c_str()));
        // The clients exist before the other connection takes them in.
        owner.sync();
        xcb_window_t bottom = XCB_WINDOW_NONE;
        for (int i = 0; i < windowCount; ++i) {
            const xcb_window_t client = clients[static_cast<std::size_t>(i)];
            const xcb_window_t frame = manager.window(manager.root(), true, nullptr);
            const xcb_window_t wrapper = manager.window(frame, false, nullptr);
            xcb_reparent_window(manager.connection(), client, wrapper, 0, 0);
            xcb_map_window(manager.connection(), client);
            xcb_map_window(manager.connection(), wrapper);
            xcb_map_window(manager.connection(), frame);
            if (i == 0)
                bottom = client;
        }
        manager.sync();
        compare("nested", classNumber(0), bottom);
    }
    return 0;
}
