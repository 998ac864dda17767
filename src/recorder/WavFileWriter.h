#pragma once

#include "SampleStore.h"

#include <QString>

namespace corvantis {

// Writes a recording to disk as a 16-bit PCM mono 44.1 kHz WAV file. The
// sound goes to a temporary file in the same folder that is renamed over the
// old file only once it is complete, so a failure leaves the old file as it
// was and no half-written file behind.
class WavFileWriter {
public:
    // Empty on success, otherwise the reason, naming the file.
    static QString write(const QString& path, const SampleStore& samples);
};

} // namespace corvantis
