#pragma once

#include <xcb/xcb.h>

namespace corvantis::helpers {

// One running copy of a helper per display: the running copy owns an X
// selection of its own name through a small window that is never mapped.
// The server is grabbed between the look at the owner and the claim, so of
// several copies started at once exactly one wins.
class InstanceClaim {
public:
    InstanceClaim(xcb_connection_t* connection, xcb_window_t root, const char* selectionName);

    // Claims the selection; false when another copy owns it already.
    bool claim();

    xcb_atom_t selection() const { return selection_; }
    xcb_window_t owner() const { return owner_; }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_;
    xcb_atom_t selection_;
    xcb_window_t owner_ = XCB_WINDOW_NONE;
};

} // namespace corvantis::helpers
