/*
 * Picks one kind of X client message out of the application's native event stream and hands its
 * three 32-bit values to the handler registered for the first value. nativeEventFilter only
 * matches and copies the event, then queues deliver on deliveryContext_, so the handler runs later
 * from the event loop instead of inside event processing. setHandler fills the map that deliver
 * looks in.
 */
#include "platform/WindowMessageFilter.h"

#include "x11/Atoms.h"

#include <QByteArray>
#include <QMetaObject>

namespace corvantis {

WindowMessageFilter::WindowMessageFilter(xcb_connection_t* connection, WindowId window)
    : WindowMessageFilter(
        connection ? x11::internAtom(connection, x11::windowMessageAtomName) : xcb_atom_t{XCB_ATOM_NONE}, window)
{
}

WindowMessageFilter::WindowMessageFilter(xcb_atom_t messageAtom, WindowId window)
    : messageAtom_(messageAtom),
      window_(window)
{
}

void WindowMessageFilter::setHandler(std::uint32_t number, Handler handler)
{
    if (handler)
        handlers_[number] = std::move(handler);
    else
        handlers_.erase(number);
}

bool WindowMessageFilter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !message || messageAtom_ == XCB_ATOM_NONE)
        return false;
    // Every X event is 32 bytes, so a client message can be read whole
    // whatever it carries.
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The high bit marks an event sent with SendEvent, which is how other programs post these
    // messages, so it is masked off before the comparison.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    if (client->type != messageAtom_ || client->format != 32 || client->window != window_)
        return false;

    const WindowMessage received{client->data.data32[0], client->data.data32[1], client->data.data32[2]};
    QMetaObject::invokeMethod(
        &deliveryContext_, [this, received] { deliver(received); }, Qt::QueuedConnection);
    return true;
}

void WindowMessageFilter::deliver(const WindowMessage& message)
{
    const auto found = handlers_.find(message.number);
    if (found == handlers_.end())
        return;
    // A copy: the handler may replace its own registration.
    const Handler handler = found->second;
    handler(message);
}

} // namespace corvantis
