#pragma once

#include "SampleStore.h"

#include <QString>

#include <cstdint>

namespace corvantis {

// Reads a recording from disk: a WAV file of 16-bit PCM mono sound at
// 44.1 kHz, the only form the recorder keeps. Anything else is refused with
// an EMCIDeviceError that names the file and says what is wrong with it.
class WavFileReader {
public:
    // Longest recording accepted: two hours (about 635 MB in memory).
    static constexpr std::int64_t kMaxSamples = std::int64_t{44100} * 60 * 60 * 2;

    static SampleStore read(const QString& path);
};

} // namespace corvantis
