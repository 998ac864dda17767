#pragma once

#include "sound/original/HeardSoundRing.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace corvantis {

// What the desktop plays, as it is heard: a stream from the default
// output's monitor that writes each delivery into a ring. The sound room's
// sound-server library makes the real one; the original's tests feed the
// ring by hand.
class DesktopMonitor {
public:
    virtual ~DesktopMonitor() = default;

    // Deliveries come in fragments of about this length, so that listening
    // wakes the program at most about ten times a second.
    static constexpr int kFragmentMs = 100;

    // The server refused or lost the stream.
    virtual bool failed() const = 0;
    // Whether sound has been delivered since it started.
    virtual bool started() const = 0;
    // The number, in the ring, of the sample being heard at this moment:
    // past what was delivered by what is still on its way.
    virtual std::int64_t now() const = 0;
};

// Starts a monitor that writes into ring and calls delivered after each
// delivery; null while there is no sound server to listen on yet.
using DesktopMonitorOpener =
    std::function<std::unique_ptr<DesktopMonitor>(HeardSoundRing& ring, std::function<void()> delivered)>;

} // namespace corvantis
