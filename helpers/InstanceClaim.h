#pragma once

#include <xcb/xcb.h>

namespace corvantis::helpers {

// One running copy of a helper per display: the running copy owns an X
// selection of its own name through a small window that is never mapped.
// Between the look at the owner and the claim the copies on this machine
// hold a lock file of the selection and display, and the server is grabbed
// as well, so of several copies started at once exactly one wins. The lock
// is needed because Xwayland (KDE Plasma's and GNOME's Wayland sessions)
// grants a server grab to its window manager alone and ignores everyone
// else's: there, two copies could both see no owner and both claim.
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
    const char* selectionName_;
    xcb_atom_t selection_;
    xcb_window_t owner_ = XCB_WINDOW_NONE;
};

} // namespace corvantis::helpers
