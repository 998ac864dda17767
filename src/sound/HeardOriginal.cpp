#include "sound/HeardOriginal.h"

#include "sound/RecordingFormat.h"
#include "sound/UtteranceFinder.h"

#include <algorithm>

namespace corvantis {

void HeardOriginal::setEnabled(bool on, pa_context* context)
{
    if (on == enabled_)
        return;
    enabled_ = on;
    if (on) {
        ring_ = std::make_unique<HeardSoundRing>(recording::samplesIn(kKeptMs));
        listenIfWanted(context);
        return;
    }
    // Nothing is kept of what was heard.
    monitor_.reset();
    ring_.reset();
    moment_.reset();
    original_.reset();
}

void HeardOriginal::connectionReady(pa_context* context)
{
    listenIfWanted(context);
}

void HeardOriginal::listenIfWanted(pa_context* context)
{
    if (!enabled_ || !context || (monitor_ && !monitor_->failed()))
        return;
    monitor_ = std::make_unique<MonitorCapture>(context, *ring_, [this] { delivered(); });
}

void HeardOriginal::recordingStarts(pa_context* context)
{
    original_.reset();
    moment_.reset();
    if (!enabled_)
        return;
    listenIfWanted(context); // a monitor lost meanwhile is tried again
    if (!listening())
        return; // nothing heard that could be the original
    moment_ = monitor_->now();
    delivered(); // the moment may be in the ring already
}

void HeardOriginal::playbackStarts()
{
    // From what has been delivered on: what the server holds already was
    // heard before the playback began, but a little of it is better lost
    // than any of the playback kept.
    if (ring_)
        ring_->muteFrom(ring_->written());
}

void HeardOriginal::playbackEnds()
{
    if (!ring_ || !ring_->isMuting())
        return;
    const std::int64_t heardNow = monitor_ ? std::max(monitor_->now(), ring_->written()) : ring_->written();
    ring_->unmuteAfter(heardNow + recording::samplesIn(kPlaybackAfterglowMs));
}

HeardOriginal::Sound HeardOriginal::original()
{
    // A say that comes before the monitor has caught up with the start of
    // the recording takes what the ring holds so far.
    if (moment_)
        takeOriginal();
    return original_;
}

std::size_t HeardOriginal::bytesHeld() const
{
    std::size_t bytes = 0;
    if (ring_)
        bytes += static_cast<std::size_t>(ring_->capacity()) * sizeof(std::int16_t);
    if (original_)
        bytes += original_->capacity() * sizeof(std::int16_t);
    return bytes;
}

void HeardOriginal::delivered()
{
    if (moment_ && ring_ && ring_->written() >= *moment_)
        takeOriginal();
}

void HeardOriginal::takeOriginal()
{
    const std::int64_t moment = *moment_;
    moment_.reset();
    if (!ring_)
        return;
    const std::vector<std::int16_t> before = ring_->copy(moment - recording::samplesIn(kKeptMs), moment);
    const auto bounds = findLastUtterance(before.data(), static_cast<std::int64_t>(before.size()));
    if (!bounds)
        return;
    original_ =
        std::make_shared<const std::vector<std::int16_t>>(before.begin() + bounds->begin, before.begin() + bounds->end);
}

} // namespace corvantis
