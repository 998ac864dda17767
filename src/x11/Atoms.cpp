/*
 * Turns atom names into atoms on an X connection: the requests go out first and the replies are
 * read afterwards, so a batch costs one round trip.
 */
#include "x11/Atoms.h"

#include "x11/XcbReply.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace corvantis::x11 {

namespace {

xcb_intern_atom_cookie_t askForAtom(xcb_connection_t* connection, const char* name)
{
    // Passing zero for only_if_exists makes the server create the atom when it is missing.
    return xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
}

xcb_atom_t atomOf(xcb_connection_t* connection, xcb_intern_atom_cookie_t cookie)
{
    const auto reply = takeReply(xcb_intern_atom_reply, connection, cookie);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

} // namespace

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    return atomOf(connection, askForAtom(connection, name));
}

void internAtoms(xcb_connection_t* connection, const char* const* names, xcb_atom_t* atoms, std::size_t count)
{
    std::vector<xcb_intern_atom_cookie_t> cookies(count);
    for (std::size_t i = 0; i < count; ++i)
        cookies[i] = askForAtom(connection, names[i]);
    // Replies are read in request order and matched to the names by index.
    for (std::size_t i = 0; i < count; ++i)
        atoms[i] = atomOf(connection, cookies[i]);
}

} // namespace corvantis::x11
