#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvantis::x11 {

// The two strings of a window's WM_CLASS property.
struct WmClass {
    std::string instance;
    std::string className;
};

// Finds client windows the way pagers and other programs find the recorder.
// A window's class is the second string of WM_CLASS. The windows a window
// manager manages are those it lists in the root's _NET_CLIENT_LIST (EWMH);
// windows it does not list (never mapped, withdrawn, override-redirect) and
// every window on a display without such a manager are found by a walk of
// the whole window tree: a window that carries WM_CLASS or WM_STATE (ICCCM)
// is a client and is not looked into; any other window (a frame, a frame's
// wrapper, as deep as a window manager nests them) is. The connection is not
// owned; on a broken one nothing is found.
class WindowLookup {
public:
    WindowLookup(xcb_connection_t* connection, xcb_window_t root);

    // WM_CLASS of window; nullopt when it has none (a frame, a bare window)
    // or the window is gone.
    std::optional<WmClass> wmClassOf(xcb_window_t window) const;

    // The first client window of that class, mapped or not; XCB_WINDOW_NONE
    // when there is none. The window manager's own windows come first, the
    // topmost first (_NET_CLIENT_LIST_STACKING where the manager keeps it);
    // then the walk of the tree, from the top of the stacking order down.
    // The server is grabbed for the walk only, so that a window manager
    // cannot move a client between frame and root half way through (as it
    // does when a window is withdrawn). Every level's requests go out
    // together and every reply is collected before deciding, so that no
    // answer is left behind on a connection that a toolkit keeps using.
    xcb_window_t findByClass(std::string_view className) const;

    // The client window that a child of the root stands for: the window
    // itself when it is a client (an unmanaged or override-redirect window),
    // otherwise the first client inside it at any depth (in a window
    // manager's frame); the window itself when there is none.
    xcb_window_t clientOf(xcb_window_t topLevel) const;

    // Children of a window from the top of the stacking order down; empty
    // when the window is gone.
    std::vector<xcb_window_t> childrenTopFirst(xcb_window_t window) const;

    // Whether two windows were created by the same X client: the server
    // hands every client a range of resource ids that differ only in the
    // bits of the setup's resource-id mask.
    bool sameClient(xcb_window_t a, xcb_window_t b) const;

private:
    // What a window's WM_CLASS says of the class looked for; NoClass for a
    // window without WM_CLASS (a frame, a bare window) or one that is gone.
    enum class ClassMatch : std::uint8_t { NoClass, Other, Match };

    // The window manager's list of its clients, topmost first; empty when
    // there is no EWMH window manager.
    std::vector<xcb_window_t> managedTopFirst() const;
    // The first window of the tree below top, in stacking order top first,
    // that is a client and, unless className is empty, of that class; the
    // children of top that hold one of the managed windows are left out.
    xcb_window_t walk(xcb_window_t top, std::string_view className, const std::vector<xcb_window_t>& managed) const;
    // The answers for all windows, asked for at once.
    std::vector<ClassMatch> matchClasses(const std::vector<xcb_window_t>& windows, std::string_view className) const;

    xcb_connection_t* connection_;
    xcb_window_t root_;
    std::uint32_t resourceIdMask_;
    xcb_atom_t wmState_ = XCB_ATOM_NONE;
    xcb_atom_t clientList_ = XCB_ATOM_NONE;
    xcb_atom_t clientListStacking_ = XCB_ATOM_NONE;
};

// Screen screenNumber of the connection (the number that xcb_connect
// returned), the first screen when there is no such screen; nullptr on a
// broken connection.
const xcb_screen_t* screenOf(xcb_connection_t* connection, int screenNumber);

// The root window of screenOf(connection, screenNumber); XCB_WINDOW_NONE on
// a broken connection.
xcb_window_t rootOfScreen(xcb_connection_t* connection, int screenNumber);

} // namespace corvantis::x11
