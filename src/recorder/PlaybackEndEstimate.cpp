/*
 * Tracks the moment the last queued sample is taken, refined by each observation; end() adds the
 * in-flight time on top.
 */
#include "PlaybackEndEstimate.h"

namespace corvantis {

PlaybackEndEstimate::PlaybackEndEstimate(int sampleRate, std::int64_t periodSamples, Clock::duration inFlight)
    : m_rate(sampleRate > 0 ? sampleRate : 44100)
    , m_period(samplesToTime(periodSamples))
    , m_inFlight(inFlight)
{
}

void PlaybackEndEstimate::observe(Clock::time_point now, std::int64_t remainingSamples)
{
    if (remainingSamples <= 0) {
        // All taken: "now" is only a bound on when the last take happened.
        if (!m_known || now < m_taken)
            m_taken = now;
        m_known = true;
        return;
    }
    const Clock::time_point taken = now + samplesToTime(remainingSamples);
    // At 48000 Hz with a 1024-sample period (about 21.3 ms), a prediction 10 ms later than the one
    // held is ignored, while one 30 ms later replaces it.
    if (!m_known || taken < m_taken || taken > m_taken + m_period)
        m_taken = taken;
    m_known = true;
}

PlaybackEndEstimate::Clock::duration PlaybackEndEstimate::samplesToTime(std::int64_t samples) const
{
    // Integer division truncates, so one sample at 44100 Hz comes to 22675 ns.
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(samples * 1'000'000'000 / m_rate));
}

} // namespace corvantis
