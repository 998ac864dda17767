#pragma once

#include <chrono>
#include <cstdint>

namespace corvantis {

// Tells when the last sample of a playback will have been played.
//
// SDL's audio thread takes one device buffer ("period") at a time off our
// queue at the pace the sound server plays it, so an observation "remaining
// samples not yet taken at time t" puts the moment the last one is taken at
// t + remaining / rate, exactly when made just after a take and up to one
// period late just before the next. The earliest prediction seen is thus the
// sharpest; a prediction later by more than a period means the stream fell
// behind (an underrun or a stall) and replaces it. What SDL has taken still
// passes the device buffer and the server's buffer before it is heard: that
// is the in-flight time added at the end.
class PlaybackEndEstimate {
public:
    using Clock = std::chrono::steady_clock;

    PlaybackEndEstimate(int sampleRate, std::int64_t periodSamples, Clock::duration inFlight);

    // Forgets earlier observations (a new playback, or one resumed).
    void reset() { m_known = false; }
    void observe(Clock::time_point now, std::int64_t remainingSamples);

    bool known() const { return m_known; }
    // When the last sample will have been played; meaningful when known().
    Clock::time_point end() const { return m_taken + m_inFlight; }

private:
    Clock::duration samplesToTime(std::int64_t samples) const;

    int m_rate;
    Clock::duration m_period;
    Clock::duration m_inFlight;
    Clock::time_point m_taken{};
    bool m_known = false;
};

} // namespace corvantis
