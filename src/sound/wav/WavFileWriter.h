#pragma once

#include "sound/contract/SampleStore.h"

#include <QString>

#include <cstdint>

namespace corvantis {

// Writes a recording to disk as a 16-bit PCM mono 44.1 kHz WAV file.
//
// The sound goes to a new file in the same folder, created for this write
// alone (exclusive, not through a link, readable by its owner only), which
// is renamed over the name only once it is complete. So a failure leaves
// the old file as it was and nothing half-written behind, and a link planted
// at the name is replaced, never followed.
class WavFileWriter {
public:
    // Writes the first count samples (all when negative). Empty on success,
    // otherwise the reason, naming the file.
    static QString write(const QString& path, const SampleStore& samples, std::int64_t count = -1);
};

} // namespace corvantis
