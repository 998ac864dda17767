#include "x11/WindowLookup.h"

#include "x11/Atoms.h"
#include "x11/XcbReply.h"

#include <iterator>
#include <unordered_set>
#include <utility>

namespace corvantis::x11 {

namespace {

// Longest WM_CLASS read, in 32-bit units; real values are a few dozen bytes.
constexpr std::uint32_t wmClassLongLength = 1024;
// Longest client list read, in windows.
constexpr std::uint32_t clientListLongLength = 1 << 16;
// How deep the walk looks: window managers nest a client two or three
// levels below the root; this only bounds a pathological tree.
constexpr int maxWalkDepth = 16;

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
    const char* const names[] = {"WM_STATE", "_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING"};
    xcb_atom_t atoms[std::size(names)] = {};
    internAtoms(connection_, names, atoms, std::size(names));
    wmState_ = atoms[0];
    clientList_ = atoms[1];
    clientListStacking_ = atoms[2];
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
    // An empty class would stand for "any client" in the walk.
    if (className.empty())
        return XCB_WINDOW_NONE;
    const std::vector<xcb_window_t> managed = managedTopFirst();
    const std::vector<ClassMatch> matches = matchClasses(managed, className);
    for (std::size_t i = 0; i < managed.size(); ++i) {
        if (matches[i] == ClassMatch::Match)
            return managed[i];
    }
    xcb_grab_server(connection_);
    const xcb_window_t found = walk(root_, className, managed);
    xcb_ungrab_server(connection_);
    xcb_flush(connection_);
    return found;
}

std::vector<xcb_window_t> WindowLookup::managedTopFirst() const
{
    if (clientList_ == XCB_ATOM_NONE || clientListStacking_ == XCB_ATOM_NONE)
        return {};
    const auto stackingCookie =
        xcb_get_property(connection_, 0, root_, clientListStacking_, XCB_ATOM_WINDOW, 0, clientListLongLength);
    const auto listCookie =
        xcb_get_property(connection_, 0, root_, clientList_, XCB_ATOM_WINDOW, 0, clientListLongLength);
    const auto stacking = takeReply(xcb_get_property_reply, connection_, stackingCookie);
    const auto list = takeReply(xcb_get_property_reply, connection_, listCookie);
    // Bottom to top in the stacking list; in the order the windows were
    // first mapped in the other, where the newest is taken as the topmost.
    const auto* reply = stacking && stacking->type == XCB_ATOM_WINDOW && stacking->format == 32 ? stacking.get()
                        : list && list->type == XCB_ATOM_WINDOW && list->format == 32           ? list.get()
                                                                                                : nullptr;
    if (!reply)
        return {};
    const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    const auto count = static_cast<std::size_t>(xcb_get_property_value_length(reply)) / sizeof(xcb_window_t);
    return std::vector<xcb_window_t>(std::make_reverse_iterator(windows + count), std::make_reverse_iterator(windows));
}

xcb_window_t WindowLookup::walk(xcb_window_t top, std::string_view className,
                                const std::vector<xcb_window_t>& managed) const
{
    // A window of the walk and where it stands: the indices, top first, of
    // it and its ancestors among their siblings below top. Comparing two
    // paths compares the windows' places in the stacking order.
    struct Node {
        xcb_window_t window;
        std::vector<std::uint32_t> path;
    };
    // The frames that hold the managed windows, already looked at, need no
    // walk (on a reparenting manager most of the tree is their decoration):
    // climb from each managed window to its ancestor among top's children,
    // one level a round trip, the first together with top's children.
    const xcb_query_tree_cookie_t topCookie = xcb_query_tree(connection_, top);
    std::vector<std::pair<xcb_window_t, xcb_query_tree_cookie_t>> climbing;
    climbing.reserve(managed.size());
    for (xcb_window_t window : managed)
        climbing.emplace_back(window, xcb_query_tree(connection_, window));
    const std::vector<xcb_window_t> children = readChildrenTopFirst(connection_, topCookie);
    const std::unordered_set<xcb_window_t> topChildren(children.begin(), children.end());
    std::unordered_set<xcb_window_t> holders;
    for (int depth = 0; depth < maxWalkDepth && !climbing.empty(); ++depth) {
        std::vector<std::pair<xcb_window_t, xcb_query_tree_cookie_t>> next;
        for (const auto& [window, cookie] : climbing) {
            const auto tree = takeReply(xcb_query_tree_reply, connection_, cookie);
            if (topChildren.count(window) != 0)
                holders.insert(window);
            else if (tree && topChildren.count(tree->parent) != 0)
                holders.insert(tree->parent);
            else if (tree && tree->parent != XCB_WINDOW_NONE && tree->parent != top)
                next.emplace_back(tree->parent, xcb_query_tree(connection_, tree->parent));
        }
        climbing = std::move(next);
    }
    std::vector<Node> level;
    for (std::uint32_t i = 0; i < children.size(); ++i) {
        if (holders.count(children[i]) == 0)
            level.push_back({children[i], {i}});
    }
    std::optional<Node> best;
    for (int depth = 0; depth < maxWalkDepth && !level.empty(); ++depth) {
        // One round trip a level: every window's class, state and children.
        struct Asked {
            xcb_get_property_cookie_t wmClass;
            xcb_get_property_cookie_t wmState;
            xcb_query_tree_cookie_t tree;
        };
        std::vector<Asked> asked;
        asked.reserve(level.size());
        for (const Node& node : level) {
            asked.push_back({askForWmClass(connection_, node.window),
                             xcb_get_property(connection_, 0, node.window, wmState_, XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
                             xcb_query_tree(connection_, node.window)});
        }
        std::vector<Node> next;
        for (std::size_t i = 0; i < level.size(); ++i) {
            const std::optional<WmClass> wmClass = readWmClass(connection_, asked[i].wmClass);
            const auto state = takeReply(xcb_get_property_reply, connection_, asked[i].wmState);
            const std::vector<xcb_window_t> children = readChildrenTopFirst(connection_, asked[i].tree);
            const bool client = wmClass || (state && state->type != XCB_ATOM_NONE);
            if (client) {
                const bool matches = className.empty() || (wmClass && wmClass->className == className);
                if (matches && (!best || level[i].path < best->path))
                    best = level[i];
                continue;
            }
            for (std::uint32_t j = 0; j < children.size(); ++j) {
                Node child{children[j], level[i].path};
                child.path.push_back(j);
                next.push_back(std::move(child));
            }
        }
        // The windows still to look at lie further down the stacking order
        // than the match: nothing below can win.
        if (best && (next.empty() || best->path < next.front().path))
            return best->window;
        level = std::move(next);
    }
    return best ? best->window : xcb_window_t{XCB_WINDOW_NONE};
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
    const xcb_window_t inner = walk(topLevel, {}, {});
    return inner != XCB_WINDOW_NONE ? inner : topLevel;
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
