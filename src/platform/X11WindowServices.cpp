#include "platform/X11WindowServices.h"

#include "platform/X11Atom.h"

#include <QGuiApplication>

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace corvantis {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

// Longest WM_CLASS read, in 32-bit units; real values are a few dozen bytes.
constexpr std::uint32_t wmClassLongLength = 1024;

XcbReply<xcb_query_tree_reply_t> takeTree(xcb_connection_t* c, xcb_query_tree_cookie_t cookie)
{
    xcb_generic_error_t* error = nullptr;
    XcbReply<xcb_query_tree_reply_t> reply(xcb_query_tree_reply(c, cookie, &error));
    std::free(error);
    return reply;
}

XcbReply<xcb_get_property_reply_t> takeProperty(xcb_connection_t* c, xcb_get_property_cookie_t cookie)
{
    xcb_generic_error_t* error = nullptr;
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, &error));
    std::free(error);
    return reply;
}

// Children of a window from the top of the stacking order down (the server
// lists them bottom to top). Empty when the window is gone.
std::vector<xcb_window_t> childrenTopFirst(const XcbReply<xcb_query_tree_reply_t>& tree)
{
    if (!tree)
        return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<xcb_window_t> result(children, children + count);
    return {result.rbegin(), result.rend()};
}

// What a window's WM_CLASS says: whether it has one at all (then it is a
// client window, not a frame) and its class part.
struct WmClass {
    bool present = false;
    QByteArray className;
};

WmClass readWmClass(const XcbReply<xcb_get_property_reply_t>& reply)
{
    if (!reply || reply->type == XCB_ATOM_NONE)
        return {};
    WmClass result{true, {}};
    if (reply->format != 8)
        return result;
    const auto* value = static_cast<const char*>(xcb_get_property_value(reply.get()));
    const int length = xcb_get_property_value_length(reply.get());
    const QByteArray text(value, length);
    // "instance\0class\0": the class is the second string; the final NUL may
    // be missing.
    const qsizetype endOfInstance = text.indexOf('\0');
    if (endOfInstance < 0)
        return result;
    const qsizetype endOfClass = text.indexOf('\0', endOfInstance + 1);
    result.className = text.mid(endOfInstance + 1,
                                endOfClass < 0 ? -1 : endOfClass - endOfInstance - 1);
    return result;
}

std::optional<xcb_window_t> readWindowProperty(const XcbReply<xcb_get_property_reply_t>& reply)
{
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32
        || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

xcb_window_t rootOfScreen(xcb_connection_t* connection, int screenNumber)
{
    // A broken connection has no setup to read; every later request on it
    // is a no-op and every reply empty.
    if (xcb_connection_has_error(connection))
        return XCB_WINDOW_NONE;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    const xcb_window_t first = it.rem > 0 ? it.data->root : xcb_window_t{XCB_WINDOW_NONE};
    for (int i = 0; it.rem > 0; ++i, xcb_screen_next(&it)) {
        if (i == screenNumber)
            return it.data->root;
    }
    return first;
}

// Holds the X server for this connection alone while it lives.
class ServerGrab {
public:
    explicit ServerGrab(xcb_connection_t* connection)
        : connection_(connection)
    {
        xcb_grab_server(connection_);
    }
    ~ServerGrab()
    {
        xcb_ungrab_server(connection_);
        xcb_flush(connection_);
    }
    ServerGrab(const ServerGrab&) = delete;
    ServerGrab& operator=(const ServerGrab&) = delete;

private:
    xcb_connection_t* connection_;
};

// Window ids 0 (PointerWindow) and 1 (InputFocus) have a special meaning as
// the destination of SendEvent; neither is ever a real window.
bool isRealWindow(WindowId window)
{
    return window > 1;
}

} // namespace

X11WindowServices::X11WindowServices(xcb_connection_t* connection, int screenNumber)
    : connection_(connection)
    , root_(rootOfScreen(connection, screenNumber))
{
    // Ask for all atoms at once: one round trip instead of five.
    const std::array names{windowMessageAtomName, "_NET_ACTIVE_WINDOW", "_NET_WM_STATE",
                           "_NET_WM_STATE_ABOVE", "_NET_SUPPORTING_WM_CHECK"};
    std::array<xcb_intern_atom_cookie_t, names.size()> cookies{};
    for (std::size_t i = 0; i < names.size(); ++i)
        cookies[i] = xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(names[i])),
                                     names[i]);
    std::array<xcb_atom_t*, names.size()> targets{&windowMessage_, &netActiveWindow_, &netWmState_,
                                                  &netWmStateAbove_, &netSupportingWmCheck_};
    for (std::size_t i = 0; i < names.size(); ++i) {
        xcb_generic_error_t* error = nullptr;
        XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookies[i], &error));
        std::free(error);
        *targets[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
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
    // The walk takes several requests; with the server grabbed, a window
    // manager cannot move a client between frame and root half way through
    // (as it does when a window is withdrawn), which would hide it from us.
    ServerGrab grab(connection_);

    // Every reply is collected before deciding, so that no answer is left
    // behind on a connection the toolkit keeps using.
    auto askWmClass = [this](xcb_window_t window) {
        return xcb_get_property(connection_, 0, window, XCB_ATOM_WM_CLASS, XCB_GET_PROPERTY_TYPE_ANY, 0,
                                wmClassLongLength);
    };

    const std::vector<xcb_window_t> tops =
        childrenTopFirst(takeTree(connection_, xcb_query_tree(connection_, root_)));

    std::vector<xcb_get_property_cookie_t> topCookies;
    topCookies.reserve(tops.size());
    for (xcb_window_t window : tops)
        topCookies.push_back(askWmClass(window));
    std::vector<WmClass> topClasses;
    topClasses.reserve(tops.size());
    for (const auto& cookie : topCookies)
        topClasses.push_back(readWmClass(takeProperty(connection_, cookie)));

    // A top-level window without WM_CLASS may be a window manager's frame:
    // look at its children.
    std::vector<xcb_query_tree_cookie_t> treeCookies(tops.size());
    for (std::size_t i = 0; i < tops.size(); ++i) {
        if (!topClasses[i].present)
            treeCookies[i] = xcb_query_tree(connection_, tops[i]);
    }
    std::vector<std::vector<xcb_window_t>> inner(tops.size());
    for (std::size_t i = 0; i < tops.size(); ++i) {
        if (!topClasses[i].present)
            inner[i] = childrenTopFirst(takeTree(connection_, treeCookies[i]));
    }
    std::vector<std::vector<xcb_get_property_cookie_t>> innerCookies(tops.size());
    for (std::size_t i = 0; i < tops.size(); ++i) {
        for (xcb_window_t window : inner[i])
            innerCookies[i].push_back(askWmClass(window));
    }
    std::vector<std::vector<WmClass>> innerClasses(tops.size());
    for (std::size_t i = 0; i < tops.size(); ++i) {
        for (const auto& cookie : innerCookies[i])
            innerClasses[i].push_back(readWmClass(takeProperty(connection_, cookie)));
    }

    for (std::size_t i = 0; i < tops.size(); ++i) {
        if (topClasses[i].present) {
            if (topClasses[i].className == className)
                return tops[i];
            continue;
        }
        for (std::size_t j = 0; j < inner[i].size(); ++j) {
            if (innerClasses[i][j].present && innerClasses[i][j].className == className)
                return inner[i][j];
        }
    }
    return std::nullopt;
}

bool X11WindowServices::postMessage(WindowId window, const WindowMessage& message)
{
    if (!isRealWindow(window))
        return false;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = windowMessage_;
    event.data.data32[0] = message.number;
    event.data.data32[1] = message.wParam;
    event.data.data32[2] = message.lParam;
    // No propagation and no event mask: the event goes to the client that
    // created the window.
    const xcb_void_cookie_t cookie = xcb_send_event_checked(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                                            reinterpret_cast<const char*>(&event));
    xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
    const bool sent = error == nullptr;
    std::free(error);
    xcb_flush(connection_);
    return sent;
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

void X11WindowServices::setWindowClass(WindowId window, const QByteArray& instanceName,
                                       const QByteArray& className)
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
    const auto check = readWindowProperty(takeProperty(connection_, ask(root_)));
    if (!check)
        return false;
    const auto self = readWindowProperty(takeProperty(connection_, ask(*check)));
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
    xcb_send_event(connection_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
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
