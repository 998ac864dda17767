#include "sound/original/HeardOriginal.h"

#include "sound/contract/RecordingFormat.h"
#include "sound/original/UtteranceFinder.h"

#include <algorithm>

namespace corvantis {

void HeardOriginal::setEnabled(bool on)
{
    if (on == enabled_)
        return;
    enabled_ = on;
    if (!on) {
        // Nothing is kept of what was heard.
        moment_.reset();
        original_.reset();
    }
    fitRing();
}

void HeardOriginal::setSentenceEndListener(SentenceEndListener listener)
{
    const bool was = static_cast<bool>(sentenceEnds_);
    sentenceEnds_ = std::move(listener);
    if (was != static_cast<bool>(sentenceEnds_))
        fitRing();
}

void HeardOriginal::fitRing()
{
    const std::int64_t capacity = !wanted() ? 0 : recording::samplesIn(enabled_ ? kKeptMs : kKeptForSentenceEndsMs);
    if (ring_ && ring_->capacity() == capacity) {
        // The same ring: the finder comes or goes alone.
        if (!sentenceEnds_)
            finder_.reset();
        else if (!finder_)
            finder_ = std::make_unique<SentenceEndFinder>();
        listenIfWanted();
        return;
    }
    monitor_.reset();
    ring_.reset();
    finder_.reset();
    moment_.reset();
    if (!wanted())
        return;
    ring_ = std::make_unique<HeardSoundRing>(capacity);
    if (sentenceEnds_)
        finder_ = std::make_unique<SentenceEndFinder>();
    listenIfWanted();
}

void HeardOriginal::connectionReady()
{
    listenIfWanted();
}

void HeardOriginal::listenIfWanted()
{
    if (!wanted() || !ring_ || (monitor_ && !monitor_->failed()))
        return;
    // Without a server to listen on, a monitor that failed stays until
    // one can take its place.
    if (auto monitor = open_(*ring_, [this] { delivered(); }))
        monitor_ = std::move(monitor);
}

void HeardOriginal::stopAll()
{
    enabled_ = false;
    sentenceEnds_ = nullptr;
    monitor_.reset();
    finder_.reset();
    ring_.reset();
    moment_.reset();
    original_.reset();
}

void HeardOriginal::recordingStarts()
{
    original_.reset();
    moment_.reset();
    if (!enabled_)
        return;
    listenIfWanted(); // a monitor lost meanwhile is tried again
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
    findSentenceEnds();
    if (moment_ && ring_ && ring_->written() >= *moment_)
        takeOriginal();
}

void HeardOriginal::findSentenceEnds()
{
    if (!finder_ || !ring_ || !sentenceEnds_)
        return;
    // A new finder on a ring that holds sound already looks from now on:
    // sentences that ended before it was wanted stop nothing.
    if (finder_->fed() == 0)
        finder_->startAt(ring_->written()
                         - std::min<std::int64_t>(ring_->written(), recording::samplesIn(DesktopMonitor::kFragmentMs)));
    // A delivery larger than the ring: what the finder missed counts as
    // silence.
    if (finder_->fed() < ring_->oldestHeld()) {
        std::vector<std::int64_t> ignored;
        finder_->feedSilence(ring_->oldestHeld() - finder_->fed(), ignored);
    }
    // The ring keeps the recorder's own playback as silence: a say is never
    // taken for the desktop's sentences.
    const std::vector<std::int16_t> fresh = ring_->copy(finder_->fed(), ring_->written());
    std::vector<std::int64_t> ends;
    finder_->feed(fresh.data(), static_cast<std::int64_t>(fresh.size()), ends);
    if (ends.empty())
        return;
    const auto now = std::chrono::steady_clock::now();
    const std::int64_t heardNow = monitor_ ? monitor_->now() : ring_->written();
    for (const std::int64_t end : ends) {
        const auto ago = std::chrono::microseconds((heardNow - end) * 1'000'000 / recording::kSampleRate);
        sentenceEnds_(now - ago);
    }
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
