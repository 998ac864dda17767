#include "platform/X11WindowServices.h"

#include "x11/Atoms.h"
#include "x11/WindowLookup.h"
#include "x11/XcbReply.h"

#include <QGuiApplication>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace corvantis {

namespace {

using x11::XcbReply;

std::optional<xcb_window_t> readWindowProperty(const XcbReply<xcb_get_property_reply_t>& reply)
{
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32
        || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

// Window ids 0 (PointerWindow) and 1 (InputFocus) have a special meaning as
// the destination of SendEvent; neither is ever a real window.
bool isRealWindow(WindowId window)
{
    return window > 1;
}

} // namespace

X11WindowServices::X11WindowServices(xcb_connection_t* connection, int screenNumber)
    : connection_(connection),
      root_(x11::rootOfScreen(connection, screenNumber))
{
    const std::array names{x11::windowMessageAtomName, "_NET_ACTIVE_WINDOW", "_NET_WM_STATE", "_NET_WM_STATE_ABOVE",
                           "_NET_SUPPORTING_WM_CHECK"};
    std::array<xcb_atom_t, names.size()> atoms{};
    x11::internAtoms(connection_, names.data(), atoms.data(), names.size());
    windowMessage_ = atoms[0];
    netActiveWindow_ = atoms[1];
    netWmState_ = atoms[2];
    netWmStateAbove_ = atoms[3];
    netSupportingWmCheck_ = atoms[4];
}

xcb_connection_t* X11WindowServices::applicationConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

std::unique_ptr<X11WindowServices> X11WindowServices::forApplication()
{
    xcb_connection_t* connection = applicationConnection();
    if (!connection)
        return nullptr;
    return std::make_unique<X11WindowServices>(connection, applicationScreenNumber());
}

int X11WindowServices::applicationScreenNumber()
{
    // The toolkit connected to the display named by DISPLAY; its screen
    // number says which root is ours.
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    if (!xcb_parse_display(nullptr, &host, &display, &screen))
        screen = 0;
    std::free(host);
    return screen;
}

std::optional<WindowId> X11WindowServices::findTopLevelWindow(const QByteArray& className)
{
    const xcb_window_t found =
        x11::WindowLookup(connection_, root_)
            .findByClass(std::string_view(className.constData(), static_cast<std::size_t>(className.size())));
    if (found == XCB_WINDOW_NONE)
        return std::nullopt;
    return found;
}

bool X11WindowServices::postMessage(WindowId window, const WindowMessage& message)
{
    if (!isRealWindow(window))
        return false;
    return x11::postWindowMessage(connection_, window, windowMessage_, message);
}

void X11WindowServices::bringToFront(WindowId window)
{
    if (!isRealWindow(window))
        return;
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    if (hasWindowManager()) {
        // Source indication 2: a request on the user's behalf.
        sendToRoot(netActiveWindow_, window, {2, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0});
        ignoreErrors(xcb_configure_window_checked(connection_, window, XCB_CONFIG_WINDOW_STACK_MODE, &above));
    } else {
        ignoreErrors(xcb_configure_window_checked(connection_, window, XCB_CONFIG_WINDOW_STACK_MODE, &above));
        ignoreErrors(xcb_set_input_focus_checked(connection_, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME));
    }
    waitUntilProcessed();
}

void X11WindowServices::joinTopmostBand(WindowId window)
{
    if (!isRealWindow(window))
        return;
    constexpr std::uint32_t add = 1;
    sendToRoot(netWmState_, window, {add, netWmStateAbove_, XCB_ATOM_NONE, 2, 0});
    xcb_flush(connection_);
}

void X11WindowServices::setWindowClass(WindowId window, const QByteArray& instanceName, const QByteArray& className)
{
    if (!isRealWindow(window))
        return;
    QByteArray value = instanceName;
    value.append('\0').append(className).append('\0');
    ignoreErrors(xcb_change_property_checked(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS,
                                             XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(value.size()),
                                             value.constData()));
    xcb_flush(connection_);
}

bool X11WindowServices::hasWindowManager()
{
    // An EWMH window manager names a window of its own on the root, and that
    // window names itself; a stale root property left by a window manager
    // that has gone fails the second test.
    auto ask = [this](xcb_window_t window) {
        return xcb_get_property(connection_, 0, window, netSupportingWmCheck_, XCB_ATOM_WINDOW, 0, 1);
    };
    const auto check = readWindowProperty(x11::takeReply(xcb_get_property_reply, connection_, ask(root_)));
    if (!check)
        return false;
    const auto self = readWindowProperty(x11::takeReply(xcb_get_property_reply, connection_, ask(*check)));
    return self && *self == *check;
}

void X11WindowServices::sendToRoot(xcb_atom_t type, WindowId window, const std::uint32_t (&data)[5])
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::memcpy(event.data.data32, data, sizeof event.data.data32);
    xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
}

void X11WindowServices::waitUntilProcessed()
{
    // A reply comes only after the server has carried out every request
    // sent before it. The X server drops the requests it has not yet read
    // from a client that has disconnected, so without this a program that
    // ends right after bringing a window to the front (a second start)
    // would, on a busy machine, now and then bring nothing to the front.
    XcbReply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

void X11WindowServices::ignoreErrors(xcb_void_cookie_t cookie)
{
    // A window that has just gone away makes these requests fail; that is
    // no news worth a warning from the toolkit, which would otherwise
    // receive the error on its connection.
    xcb_discard_reply(connection_, cookie.sequence);
}

} // namespace corvantis
