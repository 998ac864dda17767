#pragma once

#include "PrivatePulseServer.h"
#include "ScopedEnvironment.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace corvantis::test {

// The sound server of this process, for as long as the object lives: a
// private PulseAudio server that PULSE_SERVER points at, to be killed as a
// crash would and started again at the same address.
class LosableSoundServer {
public:
    LosableSoundServer();

    // Starts the server (again) and returns once it answers; false with the
    // reason.
    bool start(QString* error) { return server_.start(error); }
    void kill() { server_.kill(); }
    void freeze() { server_.freeze(); }
    void thaw() { server_.thaw(); }

    // Waits, running the event loop, until recorded() reaches samples, then
    // kills the server; returns what recorded() said just before the kill,
    // or -1 when it never reached samples within 10 s.
    std::int64_t killOnceRecorded(const std::function<std::int64_t()>& recorded, std::int64_t samples);

private:
    PrivatePulseServer server_;
    ScopedEnvironment environment_;
};

} // namespace corvantis::test
