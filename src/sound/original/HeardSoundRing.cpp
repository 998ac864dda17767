/*
 * Stores each sample at its number modulo capacity, so the newest capacity() samples are always
 * held; writes whose number falls in the mute range [muteFrom_, muteUntil_) are stored as zeros.
 */
#include "sound/original/HeardSoundRing.h"

#include <algorithm>

namespace corvantis {

// At least one slot, so the modulo in every access never divides by zero.
HeardSoundRing::HeardSoundRing(std::int64_t capacity)
    : samples_(static_cast<std::size_t>(std::max<std::int64_t>(1, capacity)), 0)
{
}

void HeardSoundRing::write(const std::int16_t* samples, std::int64_t count)
{
    // Only the newest capacity() samples can stay.
    if (count > capacity()) {
        // With capacity 100 and 250 samples, the first 150 are skipped but still counted in
        // written_, so numbering stays in step.
        samples += count - capacity();
        written_ += count - capacity();
        count = capacity();
    }
    for (std::int64_t i = 0; i < count; ++i, ++written_)
        samples_[static_cast<std::size_t>(written_ % capacity())] = isMuted(written_) ? 0 : samples[i];
}

void HeardSoundRing::writeSilence(std::int64_t count)
{
    const std::int64_t kept = std::min(count, capacity());
    written_ += count - kept;
    for (std::int64_t i = 0; i < kept; ++i, ++written_)
        samples_[static_cast<std::size_t>(written_ % capacity())] = 0;
}

void HeardSoundRing::muteFrom(std::int64_t from)
{
    // A mute still running, or not yet run out in what was written, goes on.
    if (muteUntil_ > written_ && muteFrom_ <= from) {
        muteUntil_ = kOpenEnd;
        return;
    }
    muteFrom_ = from;
    muteUntil_ = kOpenEnd;
}

void HeardSoundRing::unmuteAfter(std::int64_t until)
{
    // Only an open mute is ended, and its end never falls before its start.
    if (muteUntil_ == kOpenEnd)
        muteUntil_ = std::max(until, muteFrom_);
}

std::vector<std::int16_t> HeardSoundRing::copy(std::int64_t from, std::int64_t to) const
{
    from = std::max(from, oldestHeld());
    to = std::min(to, written_);
    std::vector<std::int16_t> out;
    if (to <= from)
        return out;
    out.reserve(static_cast<std::size_t>(to - from));
    for (std::int64_t n = from; n < to; ++n)
        out.push_back(samples_[static_cast<std::size_t>(n % capacity())]);
    return out;
}

} // namespace corvantis
