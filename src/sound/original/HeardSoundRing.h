#pragma once

#include <cstdint>
#include <limits>
#include <vector>

namespace corvantis {

// The last stretch of what the desktop played, kept in memory only: a ring
// of 16-bit mono samples that always holds the newest ones. Samples are
// counted from the first ever written, so that a place in the sound keeps
// its number while the ring moves on.
//
// A muted stretch (the recorder's own playback, which the desktop plays
// too) is kept as silence: what the recorder itself played is never taken
// for something heard.
//
// Not thread-safe: its owner guards it.
class HeardSoundRing {
public:
    explicit HeardSoundRing(std::int64_t capacity);

    std::int64_t capacity() const { return static_cast<std::int64_t>(samples_.size()); }
    // How many samples were ever written: the number of the next one.
    std::int64_t written() const { return written_; }
    // The first sample still held.
    std::int64_t oldestHeld() const { return written_ > capacity() ? written_ - capacity() : 0; }

    void write(const std::int16_t* samples, std::int64_t count);
    // count samples that were not heard (a gap in the delivery).
    void writeSilence(std::int64_t count);

    // Samples numbered from `from` on are kept as silence, up to the end
    // given later by unmuteAfter(). A mute that has not yet run out when a
    // new one begins goes on instead, from its own start.
    void muteFrom(std::int64_t from);
    // Ends the mute: samples numbered from `until` on are kept as heard.
    void unmuteAfter(std::int64_t until);
    bool isMuting() const { return muteUntil_ == kOpenEnd; }

    // Copies the samples numbered [from, to) that are still held; those no
    // longer held, or not yet written, are left out.
    std::vector<std::int16_t> copy(std::int64_t from, std::int64_t to) const;

private:
    static constexpr std::int64_t kOpenEnd = std::numeric_limits<std::int64_t>::max();
    bool isMuted(std::int64_t number) const { return number >= muteFrom_ && number < muteUntil_; }

    std::vector<std::int16_t> samples_;
    std::int64_t written_ = 0;
    std::int64_t muteFrom_ = 0;
    std::int64_t muteUntil_ = 0;
};

} // namespace corvantis
