#include "ClickHelper.h"

#include "common/WindowProtocol.h"
#include "x11/Atoms.h"
#include "x11/WindowLookup.h"
#include "x11/WindowMessage.h"
#include "x11/XcbReply.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace corvantis::helpers {

using x11::requestFailed;
using x11::XcbReply;

ClickHelper::ClickHelper(xcb_connection_t* connection, xcb_window_t root, const ClickHelperSettings& settings,
                         bool verbose)
    : connection_(connection),
      root_(root),
      settings_(settings),
      verbose_(verbose),
      lookup_(connection, root),
      instance_(connection, root, settings.selectionName),
      windowMessage_(x11::internAtom(connection, x11::windowMessageAtomName))
{
}

int ClickHelper::run()
{
    // Started without a recorder: there is nothing to serve.
    if (lookup_.findByClass(protocol::kMainWindowClass) == XCB_WINDOW_NONE) {
        say("no recorder");
        return 0;
    }
    if (!instance_.claim()) {
        say("already running");
        return 0;
    }
    // New top-level windows, reparenting into frames and maps of top-level
    // windows tell when the marker appears.
    const std::uint32_t rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &rootEvents);
    if (!followRecorder()) {
        say("no recorder");
        return 0;
    }
    lookForMarker();
    say("ready");

    while (!ending_) {
        XcbReply<xcb_generic_event_t> event(xcb_wait_for_event(connection_));
        if (!event) {
            std::fprintf(stderr, "%s: the connection to the X server is lost\n", settings_.programName);
            return 1;
        }
        handle(*event);
    }
    setGrab(false);
    say("ending");
    return 0;
}

bool ClickHelper::followRecorder()
{
    // A window that is gone between the look-up and the selection of its
    // events makes the selection fail; look again then.
    for (;;) {
        const xcb_window_t window = lookup_.findByClass(protocol::kMainWindowClass);
        if (window == XCB_WINDOW_NONE)
            return false;
        if (selectStructureEvents(window)) {
            recorder_ = window;
            return true;
        }
    }
}

void ClickHelper::lookForMarker()
{
    const xcb_window_t window = lookup_.findByClass(settings_.markerClass);
    if (window != XCB_WINDOW_NONE)
        followMarker(window);
}

void ClickHelper::followMarker(xcb_window_t window)
{
    // Events first, then the present state: a change after the look is
    // then always reported by an event.
    if (!selectStructureEvents(window))
        return;
    XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
    if (!attributes)
        return;
    marker_ = window;
    setGrab(attributes->map_state != XCB_MAP_STATE_UNMAPPED);
}

void ClickHelper::forgetMarker()
{
    marker_ = XCB_WINDOW_NONE;
    setGrab(false);
}

bool ClickHelper::selectStructureEvents(xcb_window_t window)
{
    const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    return !requestFailed(connection_,
                          xcb_change_window_attributes_checked(connection_, window, XCB_CW_EVENT_MASK, &events));
}

void ClickHelper::setGrab(bool on)
{
    if (on == grabbed_)
        return;
    if (on) {
        // Synchronous pointer: each press freezes the pointer until this
        // helper has decided between replaying and taking it.
        const auto cookie = xcb_grab_button_checked(
            connection_, 0, root_, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE, XCB_GRAB_MODE_SYNC,
            XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, XCB_CURSOR_NONE, settings_.button, XCB_MOD_MASK_ANY);
        if (requestFailed(connection_, cookie)) {
            std::fprintf(stderr, "%s: another program holds mouse button %u on the desktop\n", settings_.programName,
                         unsigned(settings_.button));
            return;
        }
        grabbed_ = true;
        say("grab on");
    } else {
        requestFailed(connection_, xcb_ungrab_button_checked(connection_, settings_.button, root_, XCB_MOD_MASK_ANY));
        grabbed_ = false;
        say("grab off");
    }
}

void ClickHelper::handle(const xcb_generic_event_t& event)
{
    switch (event.response_type & ~0x80) {
    case 0:
        // An error of a request on a window that has gone meanwhile.
        break;
    case XCB_BUTTON_PRESS:
        onPress(reinterpret_cast<const xcb_button_press_event_t&>(event));
        break;
    case XCB_CREATE_NOTIFY:
    case XCB_REPARENT_NOTIFY:
        // A window that may be the marker has come up or moved into a frame.
        if (marker_ == XCB_WINDOW_NONE)
            lookForMarker();
        break;
    case XCB_MAP_NOTIFY: {
        const auto& map = reinterpret_cast<const xcb_map_notify_event_t&>(event);
        if (map.window == marker_)
            setGrab(true);
        else if (marker_ == XCB_WINDOW_NONE)
            lookForMarker();
        break;
    }
    case XCB_UNMAP_NOTIFY:
        if (reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window == marker_)
            setGrab(false);
        break;
    case XCB_DESTROY_NOTIFY: {
        const xcb_window_t window = reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window;
        if (window == marker_) {
            forgetMarker();
            lookForMarker();
        }
        if (window == recorder_) {
            recorder_ = XCB_WINDOW_NONE;
            if (!followRecorder())
                ending_ = true;
        }
        break;
    }
    case XCB_SELECTION_CLEAR:
        // Another copy took over the selection: it serves from now on.
        if (reinterpret_cast<const xcb_selection_clear_event_t&>(event).selection == instance_.selection())
            ending_ = true;
        break;
    default:
        break;
    }
}

void ClickHelper::onPress(const xcb_button_press_event_t& press)
{
    if (press.detail != settings_.button)
        return;
    // The child of the root under the pointer: a frame, an unmanaged window
    // or a menu; none over the bare desktop.
    if (press.child != XCB_WINDOW_NONE && isRecorderWindow(press.child)) {
        xcb_allow_events(connection_, XCB_ALLOW_REPLAY_POINTER, press.time);
        xcb_flush(connection_);
        say("replayed");
        return;
    }
    // Taken: the grab stays active until the button is released, so the
    // release comes here too and no other window sees either.
    xcb_allow_events(connection_, XCB_ALLOW_ASYNC_POINTER, press.time);
    postRecordSay();
    say("taken");
}

bool ClickHelper::isRecorderWindow(xcb_window_t topLevel) const
{
    return lookup_.sameClient(topLevel, recorder_) || lookup_.sameClient(lookup_.clientOf(topLevel), recorder_);
}

void ClickHelper::postRecordSay()
{
    const xcb_window_t target = lookup_.findByClass(protocol::kMainWindowClass);
    if (target == XCB_WINDOW_NONE) {
        xcb_flush(connection_);
        return;
    }
    // The same event as corvantis-message posts: no propagation, no event
    // mask, so it goes to the client that created the window.
    const xcb_client_message_event_t message =
        x11::windowMessageEvent(target, windowMessage_, WindowMessage{protocol::kRecordSayMessage, 0, 0});
    xcb_send_event(connection_, 0, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
}

void ClickHelper::say(const char* state) const
{
    if (!verbose_)
        return;
    std::printf("%s\n", state);
    std::fflush(stdout);
}

int runClickHelper(const ClickHelperSettings& settings, int argc, char** argv)
{
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--verbose") {
            verbose = true;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--verbose]\n"
                         "While the recorder's marker window for mouse button %u is shown, turns that\n"
                         "button's presses outside the recorder into its record/say message.\n",
                         settings.programName, unsigned(settings.button));
            return 2;
        }
    }

    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr, "%s: cannot open X display \"%s\"\n", settings.programName, display ? display : "");
        xcb_disconnect(connection);
        return 1;
    }
    int status = 0;
    {
        ClickHelper helper(connection, x11::rootOfScreen(connection, screenNumber), settings, verbose);
        status = helper.run();
    }
    // Closing the connection releases the selection and any grab left.
    xcb_disconnect(connection);
    return status;
}

} // namespace corvantis::helpers
