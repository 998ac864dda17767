#pragma once

#include "ToneSignal.h"

#include <QString>

namespace corvantis::test {

// Sound files for the tests, written and read with libsndfile directly so
// that they do not depend on the code under test.
//
// Writes mono sound as a file of the given libsndfile format, channel count
// (the sound repeated on each channel) and rate; false when it cannot.
bool writeSoundFile(const QString& path, const Samples& sound, int format, int channels = 1, int rate = kRate);
// A 16-bit PCM mono 44.1 kHz WAV file.
bool writeWav(const QString& path, const Samples& sound);

// What a sound file holds and in which form.
struct SoundFile {
    bool readable = false;
    int format = 0;
    int channels = 0;
    int rate = 0;
    Samples samples; // the first channel
};
SoundFile readSoundFile(const QString& path);

} // namespace corvantis::test
