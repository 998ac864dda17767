#include "InstanceClaim.h"

#include "x11/Atoms.h"
#include "x11/XcbReply.h"

namespace corvantis::helpers {

using x11::XcbReply;

InstanceClaim::InstanceClaim(xcb_connection_t* connection, xcb_window_t root, const char* selectionName)
    : connection_(connection),
      root_(root),
      selection_(x11::internAtom(connection, selectionName))
{
}

bool InstanceClaim::claim()
{
    if (selection_ == XCB_ATOM_NONE)
        return false;
    owner_ = xcb_generate_id(connection_);
    // An input-only window that no window manager takes care of; it only
    // names the owner of the selection.
    const std::uint32_t overrideRedirect = 1;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, owner_, root_, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);

    xcb_grab_server(connection_);
    XcbReply<xcb_get_selection_owner_reply_t> current(
        xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection_), nullptr));
    const bool free = current && current->owner == XCB_WINDOW_NONE;
    if (free)
        xcb_set_selection_owner(connection_, owner_, selection_, XCB_CURRENT_TIME);
    xcb_ungrab_server(connection_);

    bool owned = false;
    if (free) {
        XcbReply<xcb_get_selection_owner_reply_t> now(
            xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection_), nullptr));
        owned = now && now->owner == owner_;
    }
    if (!owned) {
        xcb_destroy_window(connection_, owner_);
        owner_ = XCB_WINDOW_NONE;
    }
    xcb_flush(connection_);
    return owned;
}

} // namespace corvantis::helpers
