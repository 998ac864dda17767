#pragma once

#include "sound/original/DesktopMonitor.h"
#include "sound/original/HeardSoundRing.h"

#include <cstdint>
#include <functional>

struct pa_context;
struct pa_stream;

namespace corvantis {

// Listens to what the desktop plays (the monitor of the default output)
// and writes it into a ring, in fragments of kFragmentMs.
//
// Like the device's streams: every member is called with the connection's
// lock held, and its callbacks run in the loop's thread with it held.
class MonitorCapture : public DesktopMonitor {
public:
    // delivered: called after each delivery has been written into the ring.
    MonitorCapture(pa_context* context, HeardSoundRing& ring, std::function<void()> delivered);
    ~MonitorCapture() override;
    MonitorCapture(const MonitorCapture&) = delete;
    MonitorCapture& operator=(const MonitorCapture&) = delete;

    bool failed() const override { return failed_; }
    bool started() const override { return started_; }
    // Past what was delivered by what the server holds for us still.
    std::int64_t now() const override;

private:
    static void onRead(pa_stream* stream, std::size_t bytes, void* self);
    static void onState(pa_stream* stream, void* self);
    void takeDelivered();

    pa_stream* stream_ = nullptr;
    HeardSoundRing& ring_;
    std::function<void()> delivered_;
    bool failed_ = false;
    bool started_ = false;
};

} // namespace corvantis
