#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace corvantis::x11 {

// Replies, events and errors of libxcb are malloc'ed and belong to the
// caller; this frees them.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

// The reply of a request, or nullptr when the request failed (a window that
// is gone) or the connection is broken; the error, if any, is freed.
// Usage: takeReply(xcb_query_tree_reply, connection, cookie).
template <typename Reply, typename Cookie>
XcbReply<Reply> takeReply(Reply* (*receive)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
                          xcb_connection_t* connection, Cookie cookie)
{
    xcb_generic_error_t* error = nullptr;
    XcbReply<Reply> reply(receive(connection, cookie, &error));
    std::free(error);
    return reply;
}

// Whether a checked request failed; the error, if any, is freed.
inline bool requestFailed(xcb_connection_t* connection, xcb_void_cookie_t cookie)
{
    XcbReply<xcb_generic_error_t> error(xcb_request_check(connection, cookie));
    return error != nullptr;
}

} // namespace corvantis::x11
