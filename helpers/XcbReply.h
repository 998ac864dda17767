#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace corvantis::helpers {

// Replies and errors of libxcb are malloc'ed and belong to the caller.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

// Whether a checked request failed; the error, if any, is freed.
inline bool requestFailed(xcb_connection_t* connection, xcb_void_cookie_t cookie)
{
    XcbReply<xcb_generic_error_t> error(xcb_request_check(connection, cookie));
    return error != nullptr;
}

} // namespace corvantis::helpers
