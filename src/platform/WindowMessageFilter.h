#pragma once

#include "platform/WindowServices.h"

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <xcb/xcb.h>

#include <functional>
#include <unordered_map>

namespace corvantis {

// Receives the window messages that other programs post to one of our
// windows (see X11WindowServices::postMessage). Install it on the
// application with QCoreApplication::installNativeEventFilter.
//
// A CORVANTIS_WINDOW_MESSAGE client message of format 32 addressed to the
// window is taken out of the event stream and its handler runs from the
// event loop shortly after, so a handler may open dialogs or run nested
// loops. Messages whose number has no handler are dropped. Every other
// event, including client messages of another format or for another
// window, passes on untouched. Pending deliveries die with the filter.
class WindowMessageFilter final : public QAbstractNativeEventFilter {
public:
    using Handler = std::function<void(const WindowMessage&)>;

    // Listens for messages to window, on the application's X connection
    // (X11WindowServices::applicationConnection()); with no connection the
    // filter passes every event on.
    WindowMessageFilter(xcb_connection_t* connection, WindowId window);
    // The same with the message atom already known (interned elsewhere);
    // XCB_ATOM_NONE passes every event on.
    WindowMessageFilter(xcb_atom_t messageAtom, WindowId window);

    // The window whose messages are received, for when the toolkit has
    // recreated it.
    void setWindow(WindowId window) { window_ = window; }
    WindowId window() const { return window_; }

    // Runs handler for each message with this number; an empty handler
    // removes the registration.
    void setHandler(std::uint32_t number, Handler handler);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void deliver(const WindowMessage& message);

    xcb_atom_t messageAtom_;
    WindowId window_;
    std::unordered_map<std::uint32_t, Handler> handlers_;
    QObject deliveryContext_;
};

} // namespace corvantis
