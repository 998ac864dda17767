/*
 * Interns an X atom by name with one blocking round trip to the server.
 */
#include "platform/X11Atom.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace corvantis {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    // only_if_exists is 0, so the server creates a missing atom; any error is freed unread, since
    // a missing reply already means failure.
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_generic_error_t* error = nullptr;
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, &error);
    std::free(error);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

} // namespace corvantis
