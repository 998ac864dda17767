#pragma once

#include <QString>

#include <functional>

struct pa_context;
struct pa_threaded_mainloop;

namespace corvantis {

// The connection to the sound server: libpulse's threaded main loop, whose
// thread runs every stream callback, and one context on it.
//
// Nothing here waits for the server. Connecting is started and goes on in
// the loop's thread; a context that failed (no server, or the server went
// away) is replaced by a new one the next time someone asks for it.
//
// The loop's lock guards everything that the loop's thread and the other
// threads share: take it with Lock around every call into libpulse from
// outside the loop's thread. Callbacks run with it held already.
class PulseConnection {
public:
    enum class State { Connecting, Ready, Failed };

    // connectNow false: the loop runs, and the first connection is made
    // by the first reconnectIfFailed().
    explicit PulseConnection(bool connectNow = true);
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    class Lock {
    public:
        // Taking the lock changes nothing in the connection: a const one
        // may be locked, so that const members can read what it guards.
        explicit Lock(const PulseConnection& connection);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* loop_;
    };

    // With the lock held:
    State state() const { return state_; }
    // The context, when it is ready for streams; otherwise null.
    pa_context* readyContext() const;
    // Why the last context failed.
    QString failure() const { return failure_; }
    // Starts a new connection when the last one failed; nothing otherwise.
    void reconnectIfFailed();
    // Called in the loop's thread, lock held, whenever the state changes.
    void setStateListener(std::function<void(State)> listener) { listener_ = std::move(listener); }
    // The library's text for the context's last error.
    QString lastErrorText() const;

private:
    void connect();
    void dropContext();
    static void onContextState(pa_context* context, void* self);

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    State state_ = State::Failed;
    QString failure_;
    std::function<void(State)> listener_;
};

} // namespace corvantis
