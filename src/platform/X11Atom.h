#pragma once

#include <xcb/xcb.h>

namespace corvantis {

// The type of the client messages that carry window messages between
// programs (see X11WindowServices::postMessage and WindowMessageFilter).
inline constexpr char windowMessageAtomName[] = "CORVANTIS_WINDOW_MESSAGE";

// The atom named name on connection, created when it does not exist yet;
// XCB_ATOM_NONE when the server does not answer (a broken connection).
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name);

} // namespace corvantis
