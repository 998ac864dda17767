#pragma once

#include "InstanceClaim.h"
#include "x11/WindowLookup.h"

#include <xcb/xcb.h>

#include <cstdint>

namespace corvantis::helpers {

// What tells the two click helpers apart.
struct ClickHelperSettings {
    const char* programName;   // for messages
    std::uint8_t button;       // X button number: 2 middle, 3 right
    const char* markerClass;   // class of the recorder's marker window for this button
    const char* selectionName; // X selection that the running copy owns
};

// Turns presses of one mouse button anywhere on the desktop into the
// recorder's record/say message, while the recorder's marker window for that
// button is mapped:
//  - while the marker is mapped, the button is grabbed passively on the root
//    window, with any modifiers, freezing the pointer at each press;
//  - a press on one of the recorder's own windows (its main window, the
//    frame around it, its menus: windows created by the same X client) is
//    replayed to that window as if nothing had grabbed it;
//  - any other press is taken, with its release, and window message 1024 is
//    posted to the first window of class TFormCorvantis;
//  - while the marker is unmapped or missing, nothing is grabbed.
// The marker's state is followed through structure events of the root and
// of the marker itself. The helper ends, releasing its grab, when the
// recorder's main window is gone.
class ClickHelper {
public:
    ClickHelper(xcb_connection_t* connection, xcb_window_t root, const ClickHelperSettings& settings, bool verbose);

    // Serves until the recorder's window is gone; returns the exit status:
    // 0 when the recorder's window is gone or another copy runs already,
    // 1 when the connection to the X server broke.
    int run();

private:
    bool followRecorder();
    void lookForMarker();
    void followMarker(xcb_window_t window);
    void forgetMarker();
    void setGrab(bool on);
    void handle(const xcb_generic_event_t& event);
    void onPress(const xcb_button_press_event_t& press);
    bool isRecorderWindow(xcb_window_t topLevel) const;
    void postRecordSay();
    bool selectStructureEvents(xcb_window_t window);
    void say(const char* state) const;

    xcb_connection_t* connection_;
    xcb_window_t root_;
    ClickHelperSettings settings_;
    bool verbose_;
    x11::WindowLookup lookup_;
    InstanceClaim instance_;
    xcb_atom_t windowMessage_;
    xcb_window_t recorder_ = XCB_WINDOW_NONE;
    xcb_window_t marker_ = XCB_WINDOW_NONE;
    bool grabbed_ = false;
    bool ending_ = false;
};

// The whole program: parses the command line ("--verbose" prints each change
// of state on standard output), connects to the display and runs the helper.
// No display: one line on standard error and exit status 1.
int runClickHelper(const ClickHelperSettings& settings, int argc, char** argv);

} // namespace corvantis::helpers
