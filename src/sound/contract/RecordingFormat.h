#pragma once

#include <cstdint>

// The one form every recording has, fixed by the recording template: 16-bit
// PCM, one channel, 44,100 samples per second.
namespace corvantis::recording {

inline constexpr int kSampleRate = 44100;
inline constexpr int kChannels = 1;
inline constexpr int kBitsPerSample = 16;
inline constexpr int kBytesPerSample = kBitsPerSample / 8;

// The longest recording kept: two hours (about 635 MB in memory).
inline constexpr std::int64_t kMaxSamples = std::int64_t{kSampleRate} * 60 * 60 * 2;

constexpr std::int64_t samplesIn(std::int64_t milliseconds)
{
    return milliseconds * kSampleRate / 1000;
}

} // namespace corvantis::recording
