#include "x11/WindowLookup.h"

#include "x11/XcbReply.h"

#include <iterator>

namespace corvantis::x11 {

namespace {

// Longest WM_CLASS read, in 32-bit units; real values are a few dozen bytes.
constexpr std::uint32_t wmClassLongLength = 1024;

xcb_get_property_cookie_t askForWmClass(xcb_connection_t* connection, xcb_window_t window)
{
    return xcb_get_property(connection, 0, window, XCB_ATOM_WM_CLASS, XCB_GET_PROPERTY_TYPE_ANY, 0, wmClassLongLength);
}

std::optional<WmClass> readWmClass(xcb_connection_t* connection, xcb_get_property_cookie_t cookie)
{
    const auto reply = takeReply(xcb_get_property_reply, connection, cookie);
    if (!reply || reply->type == XCB_ATOM_NONE)
        return std::nullopt;
    WmClass result;
    if (reply->format != 8)
        return result;
    const auto* value = static_cast<const char*>(xcb_get_property_value(reply.get()));
    const std::string_view text(value, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    // "instance\0class\0"; the final NUL may be missing.
    const std::size_t endOfInstance = text.find('\0');
    result.instance = text.substr(0, endOfInstance);
    if (endOfInstance != std::string_view::npos) {
        const std::size_t endOfClass = text.find('\0', endOfInstance + 1);
        result.className =
            text.substr(endOfInstance + 1,
                        endOfClass == std::string_view::npos ? std::string_view::npos : endOfClass - endOfInstance - 1);
    }
    return result;
}

std::vector<xcb_window_t> readChildrenTopFirst(xcb_connection_t* connection, xcb_query_tree_cookie_t cookie)
{
    const auto tree = takeReply(xcb_query_tree_reply, connection, cookie);
    if (!tree)
        return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    // The server lists children bottom to top.
    return std::vector<xcb_window_t>(std::make_reverse_iterator(children + count),
                                     std::make_reverse_iterator(children));
}

} // namespace

WindowLookup::WindowLookup(xcb_connection_t* connection, xcb_window_t root)
    : connection_(connection),
      root_(root),
      // A broken connection has no setup to read.
      resourceIdMask_(xcb_connection_has_error(connection) ? 0 : xcb_get_setup(connection)->resource_id_mask)
{
}

std::optional<WmClass> WindowLookup::wmClassOf(xcb_window_t window) const
{
    return readWmClass(connection_, askForWmClass(connection_, window));
}

std::vector<xcb_window_t> WindowLookup::childrenTopFirst(xcb_window_t window) const
{
    return readChildrenTopFirst(connection_, xcb_query_tree(connection_, window));
}

xcb_window_t WindowLookup::findByClass(std::string_view className) const
{
    xcb_grab_server(connection_);
    const xcb_window_t found = findByClassUngrabbed(className);
    xcb_ungrab_server(connection_);
    xcb_flush(connection_);
    return found;
}

xcb_window_t WindowLookup::findByClassUngrabbed(std::string_view className) const
{
    // Each level's requests go out together and their replies are read
    // afterwards: a few round trips in all instead of one per window.
    const std::vector<xcb_window_t> tops = childrenTopFirst(root_);
    const std::vector<ClassMatch> topMatches = matchClasses(tops, className);

    // A top-level window without WM_CLASS may be a window manager's frame:
    // look at its children. They are kept in one list, frame after frame;
    // innerEnd[i] is where the children of tops[i] end.
    std::vector<xcb_query_tree_cookie_t> treeCookies(tops.size());
    for (std::size_t i = 0; i < tops.size(); ++i) {
        if (topMatches[i] == ClassMatch::NoClass)
            treeCookies[i] = xcb_query_tree(connection_, tops[i]);
    }
    std::vector<xcb_window_t> inner;
    std::vector<std::size_t> innerEnd(tops.size());
    for (std::size_t i = 0; i < tops.size(); ++i) {
        if (topMatches[i] == ClassMatch::NoClass) {
            const std::vector<xcb_window_t> children = readChildrenTopFirst(connection_, treeCookies[i]);
            inner.insert(inner.end(), children.begin(), children.end());
        }
        innerEnd[i] = inner.size();
    }
    const std::vector<ClassMatch> innerMatches = matchClasses(inner, className);

    std::size_t innerBegin = 0;
    for (std::size_t i = 0; i < tops.size(); ++i) {
        if (topMatches[i] == ClassMatch::Match)
            return tops[i];
        for (std::size_t j = innerBegin; j < innerEnd[i]; ++j) {
            if (innerMatches[j] == ClassMatch::Match)
                return inner[j];
        }
        innerBegin = innerEnd[i];
    }
    return XCB_WINDOW_NONE;
}

std::vector<WindowLookup::ClassMatch> WindowLookup::matchClasses(const std::vector<xcb_window_t>& windows,
                                                                 std::string_view className) const
{
    std::vector<xcb_get_property_cookie_t> cookies;
    cookies.reserve(windows.size());
    for (xcb_window_t window : windows)
        cookies.push_back(askForWmClass(connection_, window));
    std::vector<ClassMatch> matches;
    matches.reserve(windows.size());
    for (const auto& cookie : cookies) {
        const std::optional<WmClass> wmClass = readWmClass(connection_, cookie);
        matches.push_back(!wmClass                          ? ClassMatch::NoClass
                          : wmClass->className == className ? ClassMatch::Match
                                                            : ClassMatch::Other);
    }
    return matches;
}

xcb_window_t WindowLookup::clientOf(xcb_window_t topLevel) const
{
    if (wmClassOf(topLevel))
        return topLevel;
    for (xcb_window_t inner : childrenTopFirst(topLevel)) {
        if (wmClassOf(inner))
            return inner;
    }
    return topLevel;
}

bool WindowLookup::sameClient(xcb_window_t a, xcb_window_t b) const
{
    return a != XCB_WINDOW_NONE && b != XCB_WINDOW_NONE && (a & ~resourceIdMask_) == (b & ~resourceIdMask_);
}

const xcb_screen_t* screenOf(xcb_connection_t* connection, int screenNumber)
{
    // A broken connection has no setup to read; every later request on it
    // is a no-op and every reply empty.
    if (xcb_connection_has_error(connection))
        return nullptr;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    const xcb_screen_t* first = it.rem > 0 ? it.data : nullptr;
    for (int i = 0; it.rem > 0; ++i, xcb_screen_next(&it)) {
        if (i == screenNumber)
            return it.data;
    }
    return first;
}

xcb_window_t rootOfScreen(xcb_connection_t* connection, int screenNumber)
{
    const xcb_screen_t* screen = screenOf(connection, screenNumber);
    return screen ? screen->root : xcb_window_t{XCB_WINDOW_NONE};
}

} // namespace corvantis::x11
