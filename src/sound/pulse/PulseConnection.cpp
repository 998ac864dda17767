/*
 * Runs libpulse's threaded main loop and keeps one context on it, mirroring that context as
 * Connecting, Ready or Failed. connect() drops any old context, makes a new one and starts
 * connecting without waiting. onContextState then runs in the loop's thread, records why a context
 * failed and calls the listener only on a real change of state. Lock wraps the loop's lock around
 * calls made from other threads.
 */
#include "sound/pulse/PulseConnection.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/proplist.h>
#include <pulse/thread-mainloop.h>

namespace corvantis {

PulseConnection::PulseConnection(bool connectNow)
{
    loop_ = pa_threaded_mainloop_new();
    // loop_ stays null: Lock takes nothing, reconnectIfFailed() does nothing, and state stays
    // Failed with failure_ set.
    if (!loop_) {
        failure_ = QStringLiteral("the sound library could not start");
        return;
    }
    pa_threaded_mainloop_set_name(loop_, "corvantis-sound");
    if (pa_threaded_mainloop_start(loop_) < 0) {
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
        failure_ = QStringLiteral("the sound library could not start its thread");
        return;
    }
    if (!connectNow)
        return;
    // The loop thread already runs, so connect() needs its lock.
    Lock lock(*this);
    connect();
}

PulseConnection::~PulseConnection()
{
    if (!loop_)
        return;
    {
        // The listener is cleared first, so that no state change during teardown calls into an
        // object being destroyed.
        Lock lock(*this);
        listener_ = nullptr;
        dropContext();
    }
    // Stopping waits for the loop thread, so it comes after the lock is released.
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
}

PulseConnection::Lock::Lock(const PulseConnection& connection) : loop_(connection.loop_)
{
    if (loop_)
        pa_threaded_mainloop_lock(loop_);
}

PulseConnection::Lock::~Lock()
{
    if (loop_)
        pa_threaded_mainloop_unlock(loop_);
}

pa_context* PulseConnection::readyContext() const
{
    return state_ == State::Ready ? context_ : nullptr;
}

void PulseConnection::reconnectIfFailed()
{
    if (loop_ && state_ == State::Failed)
        connect();
}

QString PulseConnection::lastErrorText() const
{
    // With no context, the text set when the loop or the context could not be made.
    if (!context_)
        return failure_;
    return QString::fromUtf8(pa_strerror(pa_context_errno(context_)));
}

void PulseConnection::connect()
{
    dropContext();
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Corvantis");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "corvantis");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "corvantis");
    // No shared memory with the server: its ring-buffer channel, torn down
    // when the server dies, was seen to keep the loop thread busy with the
    // loop's lock held, and so to freeze the window. Sound this small costs
    // nothing to copy through the socket.
    pa_proplist_sets(properties, PA_PROP_CONTEXT_FORCE_DISABLE_SHM, "yes");
    context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), "Corvantis", properties);
    pa_proplist_free(properties);
    if (!context_) {
        state_ = State::Failed;
        failure_ = QStringLiteral("the sound library could not make a connection");
        return;
    }
    // Set before the callback is installed, so that a later Ready or Failed counts as a change.
    state_ = State::Connecting;
    pa_context_set_state_callback(context_, &PulseConnection::onContextState, this);
    // No autospawn: a sound server that is not running is reported, not
    // started behind the user's back.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        state_ = State::Failed;
        // context_ exists here, so the text is the library's own error for it.
        failure_ = lastErrorText();
    }
}

void PulseConnection::dropContext()
{
    if (!context_)
        return;
    // The callback is removed first, so that the disconnect's own terminated state neither marks
    // the connection failed nor reaches the listener.
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
}

void PulseConnection::onContextState(pa_context* context, void* self)
{
    auto* connection = static_cast<PulseConnection*>(self);
    // Starting from the current state lets a repeat be recognised: failed then terminated records
    // the second error text but calls the listener once.
    State state = connection->state_;
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        state = State::Ready;
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        state = State::Failed;
        connection->failure_ = QString::fromUtf8(pa_strerror(pa_context_errno(context)));
        break;
    // Intermediate states (connecting, authorizing, naming) leave state_ as it is.
    default:
        return;
    }
    if (state == connection->state_)
        return;
    connection->state_ = state;
    if (connection->listener_)
        connection->listener_(state);
}

} // namespace corvantis
