#pragma once

#include <xcb/xcb.h>

#include <cstddef>

namespace corvantis::x11 {

// The type of the client messages that carry window messages between
// programs (see WindowMessage.h).
inline constexpr char windowMessageAtomName[] = "CORVANTIS_WINDOW_MESSAGE";

// The atom named name on connection, created when it does not exist yet;
// XCB_ATOM_NONE when the server does not answer (a broken connection).
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name);

// The atoms named names[0..count) into atoms[0..count), asked for at once
// (one round trip instead of count); XCB_ATOM_NONE for those the server
// does not answer.
void internAtoms(xcb_connection_t* connection, const char* const* names, xcb_atom_t* atoms, std::size_t count);

} // namespace corvantis::x11
