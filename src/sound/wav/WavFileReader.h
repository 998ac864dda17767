#pragma once

#include "sound/contract/SampleStore.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

class QIODevice;

namespace corvantis {

// Reads a recording: a WAV file of 16-bit PCM mono sound at 44.1 kHz, the
// only form the recorder keeps. Anything else is refused with an
// DeviceNotOpenError that names the file and says what is wrong with it.
class WavFileReader {
public:
    static SampleStore read(const QString& path);
    // The same from bytes already in memory or any open device; name is
    // what messages call them.
    static SampleStore readBytes(const QByteArray& bytes, const QString& name);
    static SampleStore readDevice(QIODevice& device, const QString& name);
    // How many samples the recording in bytes holds; raises as readBytes.
    static std::int64_t lengthOf(const QByteArray& bytes, const QString& name);
};

} // namespace corvantis
