#include "InstanceClaim.h"

#include "x11/Atoms.h"
#include "x11/XcbReply.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace corvantis::helpers {

using x11::XcbReply;

namespace {

// An exclusive lock on a file named after the selection and the display, in
// the user's runtime folder (or the temporary one), held while it lives. No
// file to lock means no lock: the server grab is all there is then.
class ClaimLock {
public:
    explicit ClaimLock(const char* selectionName)
    {
        const char* folder = std::getenv("XDG_RUNTIME_DIR");
        std::string path = folder && *folder ? folder : "/tmp";
        path += "/.";
        path += selectionName;
        path += '-';
        path += std::to_string(getuid());
        path += '-';
        // ":1", "host:1.0": a file name of its own for each display.
        const char* display = std::getenv("DISPLAY");
        for (const char* c = display ? display : ""; *c; ++c)
            path += *c == '/' ? '_' : *c;
        path += ".lock";
        fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ >= 0 && flock(fd_, LOCK_EX) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~ClaimLock()
    {
        if (fd_ >= 0)
            close(fd_); // releases the lock
    }
    ClaimLock(const ClaimLock&) = delete;
    ClaimLock& operator=(const ClaimLock&) = delete;

private:
    int fd_ = -1;
};

} // namespace

InstanceClaim::InstanceClaim(xcb_connection_t* connection, xcb_window_t root, const char* selectionName)
    : connection_(connection),
      root_(root),
      selectionName_(selectionName),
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

    const ClaimLock lock(selectionName_);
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
