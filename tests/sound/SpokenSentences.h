#pragma once

#include "ToneSignal.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace corvantis::test {

// Real speech for the tests: sentences spoken by espeak-ng, resampled by
// sox to the recording's form (16-bit mono 44.1 kHz), each trimmed to its
// sound. Rendered when the test runs; empty (with error set) when it cannot.
Samples spokenSentence(const QString& text, QString* error);

// Sentences joined by pauses, and where in the whole each sentence's sound
// begins and ends (in samples).
struct SpokenPassage {
    Samples sound;
    std::vector<std::int64_t> begins;
    std::vector<std::int64_t> ends;
};
// leadMs of silence, then each sentence followed by its pause (pausesMs has
// one entry per sentence; the last is the quiet after the last sentence).
SpokenPassage spokenPassage(const QList<Samples>& sentences, const QList<int>& pausesMs, int leadMs = 500);

// The sound scaled so that its speech (its 10 ms frames above -50 dBFS)
// has the given RMS level in dB below full scale.
Samples atSpeechLevel(const Samples& sound, double dbfs);
// Noise with a fixed seed, at the given RMS level in dB below full scale:
// white, pink (falling 3 dB per octave), or mains hum (50 Hz).
enum class Noise { White, Pink, Hum };
Samples noise(Noise kind, std::int64_t count, double dbfs, unsigned seed = 1);
// Music-like sound rendered by sox at the given RMS level: a progression of
// four chords of three notes, a second each, swelling and fading three
// times a second, repeated for count samples. Empty (with error set) when
// sox fails.
Samples musicBed(std::int64_t count, double dbfs, QString* error);
// The two sounds added, clipped to 16 bits; the shorter one padded.
Samples mixed(const Samples& a, const Samples& b);
// The RMS level of the samples in dB below full scale.
double levelDbfs(const Samples& sound);

} // namespace corvantis::test
