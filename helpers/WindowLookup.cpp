/*
 * Finds windows by the class half of WM_CLASS and tells which X client made a window. findByClass
 * grabs the server and walks the root's children from top to bottom. A top-level window without
 * WM_CLASS is taken for a frame, and its own children are searched one level deep. clientOf
 * applies the same frame rule to one window, and sameClient compares the client part of two ids.
 */
#include "WindowLookup.h"

#include "XcbReply.h"

#include <iterator>

namespace corvantis::helpers {

namespace {

// Longest WM_CLASS read, in 32-bit units; real values are a few dozen bytes.
constexpr std::uint32_t wmClassLongLength = 1024;

} // namespace

// The id bits outside the setup's mask are the same for every id of one client, which sameClient
// relies on.
WindowLookup::WindowLookup(xcb_connection_t* connection, xcb_window_t root)
    : connection_(connection),
      root_(root),
      resourceIdMask_(xcb_get_setup(connection)->resource_id_mask)
{
}

std::optional<WmClass> WindowLookup::wmClassOf(xcb_window_t window) const
{
    const auto cookie =
        xcb_get_property(connection_, 0, window, XCB_ATOM_WM_CLASS, XCB_GET_PROPERTY_TYPE_ANY, 0, wmClassLongLength);
    xcb_generic_error_t* error = nullptr;
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection_, cookie, &error));
    std::free(error);
    // A failed read, such as of a window already destroyed, and an absent property both count as
    // no WM_CLASS.
    if (!reply || reply->type == XCB_ATOM_NONE)
        return std::nullopt;
    WmClass result;
    // A property of another format still counts as present, with empty names that match no class
    // sought.
    if (reply->format != 8)
        return result;
    const auto* value = static_cast<const char*>(xcb_get_property_value(reply.get()));
    const std::string text(value, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    // "instance\0class\0"; the final NUL may be missing.
    const std::size_t endOfInstance = text.find('\0');
    // For "xterm\0XTerm\0": endOfInstance is 5, instance "xterm", endOfClass 11, class text(6, 5)
    // "XTerm"; without any NUL the whole text is the instance.
    result.instance = text.substr(0, endOfInstance);
    if (endOfInstance != std::string::npos) {
        const std::size_t endOfClass = text.find('\0', endOfInstance + 1);
        result.className = text.substr(
            endOfInstance + 1, endOfClass == std::string::npos ? std::string::npos : endOfClass - endOfInstance - 1);
    }
    return result;
}

std::vector<xcb_window_t> WindowLookup::childrenTopFirst(xcb_window_t window) const
{
    xcb_generic_error_t* error = nullptr;
    XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), &error));
    std::free(error);
    if (!tree)
        return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    // The server lists children bottom to top.
    return std::vector<xcb_window_t>(std::make_reverse_iterator(children + count),
                                     std::make_reverse_iterator(children));
}

xcb_window_t WindowLookup::findByClass(std::string_view className) const
{
    // Other clients wait while the server is grabbed, so the tree stays put across the walk's
    // round trips; the flush sends the ungrab at once.
    xcb_grab_server(connection_);
    const xcb_window_t found = findByClassUngrabbed(className);
    xcb_ungrab_server(connection_);
    xcb_flush(connection_);
    return found;
}

xcb_window_t WindowLookup::findByClassUngrabbed(std::string_view className) const
{
    for (xcb_window_t top : childrenTopFirst(root_)) {
        if (const auto wmClass = wmClassOf(top)) {
            if (wmClass->className == className)
                return top;
            continue;
        }
        for (xcb_window_t inner : childrenTopFirst(top)) {
            const auto wmClass = wmClassOf(inner);
            if (wmClass && wmClass->className == className)
                return inner;
        }
    }
    return XCB_WINDOW_NONE;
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
    // With mask 0x001FFFFF, 0x04200012 and 0x0420003A share 0x04200000 and so one client;
    // XCB_WINDOW_NONE never matches.
    return a != XCB_WINDOW_NONE && b != XCB_WINDOW_NONE && (a & ~resourceIdMask_) == (b & ~resourceIdMask_);
}

} // namespace corvantis::helpers
