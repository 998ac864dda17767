/*
 * Opens a recording stream on the default output's monitor and copies each delivery into the ring:
 * sound as it came, holes as silence of the same length. After a batch it marks the capture
 * started and calls delivered. Libpulse's read callback drives the copying in the loop's thread,
 * and its state callback sets failed_ once the stream fails or ends. now() moves the ring's
 * written count forward or back by the stream's reported latency, so callers get a sample number
 * for the present moment.
 */
#include "sound/pulse/MonitorCapture.h"

#include "sound/contract/RecordingFormat.h"
#include "sound/pulse/PulseStreams.h"

#include <pulse/context.h>
#include <pulse/stream.h>

namespace corvantis {

MonitorCapture::MonitorCapture(pa_context* context, HeardSoundRing& ring, std::function<void()> delivered)
    : ring_(ring),
      delivered_(std::move(delivered))
{
    stream_ = newRecordingStream(context, "Sound heard before a recording");
    // With no stream there are no callbacks; failed_ alone tells it, and every member checks
    // stream_ before using it.
    if (!stream_) {
        failed_ = true;
        return;
    }
    pa_stream_set_read_callback(stream_, &MonitorCapture::onRead, this);
    pa_stream_set_state_callback(stream_, &MonitorCapture::onState, this);
    if (!connectCapture(stream_, "@DEFAULT_MONITOR@", kFragmentMs))
        failed_ = true;
}

MonitorCapture::~MonitorCapture()
{
    releaseStream(stream_);
}

std::int64_t MonitorCapture::now() const
{
    pa_usec_t latency = 0;
    int negative = 0;
    if (!stream_ || failed_ || pa_stream_get_latency(stream_, &latency, &negative) < 0)
        return ring_.written() + recording::samplesIn(kFragmentMs); // at most a fragment on its way
    // Latency is in microseconds: at a rate of R samples a second, 10000 µs gives R / 100 samples.
    const auto samples = static_cast<std::int64_t>(latency * recording::kSampleRate / 1'000'000);
    return negative ? ring_.written() - samples : ring_.written() + samples;
}

void MonitorCapture::takeDelivered()
{
    // Peeking is only allowed once the stream is ready; earlier read callbacks change nothing.
    if (!stream_ || failed_ || pa_stream_get_state(stream_) != PA_STREAM_READY)
        return;
    bool any = false;
    while (pa_stream_readable_size(stream_) > 0) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        // A zero length means no fragment is there: the loop stops here and drops nothing.
        if (pa_stream_peek(stream_, &data, &bytes) < 0 || bytes == 0)
            break;
        const auto count = static_cast<std::int64_t>(bytes / recording::kBytesPerSample);
        if (data)
            ring_.write(static_cast<const std::int16_t*>(data), count);
        else
            ring_.writeSilence(count); // a hole: sound not heard, kept in its place
        // Every peeked fragment, sound or hole, must be dropped before the next peek can return a
        // new one.
        pa_stream_drop(stream_);
        any = true;
    }
    // delivered is called once per batch, however many fragments it held.
    if (any) {
        started_ = true;
        if (delivered_)
            delivered_();
    }
}

void MonitorCapture::onRead(pa_stream*, std::size_t, void* self)
{
    static_cast<MonitorCapture*>(self)->takeDelivered();
}

void MonitorCapture::onState(pa_stream* stream, void* self)
{
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
        static_cast<MonitorCapture*>(self)->failed_ = true;
}

} // namespace corvantis
