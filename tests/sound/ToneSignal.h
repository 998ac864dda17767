#pragma once

#include <QList>

#include <cstdint>
#include <optional>
#include <vector>

namespace corvantis::test {

using Samples = std::vector<std::int16_t>;

constexpr int kRate = 44100;

constexpr std::int64_t samplesIn(int milliseconds)
{
    return std::int64_t{kRate} * milliseconds / 1000;
}

// A pure tone of the given frequency and length.
Samples tone(int frequency, int milliseconds, int amplitude = 8000);
Samples silence(int milliseconds);
Samples joined(const QList<Samples>& parts);

// A stretch of sound where one of the tones looked for is heard, or nothing
// loud is (frequency 0), to within one analysis window (10 ms).
struct ToneSegment {
    int frequency;
    int milliseconds;
};

// Cuts sound into 10 ms windows, names each after the candidate frequency
// it matches best (normalised correlation with a sine of any phase above
// 0.8, and loud enough) or 0, and merges runs of equal names. Leading and
// trailing quiet is dropped, and so are flickers shorter than two windows.
QList<ToneSegment> toneSegments(const Samples& sound, const QList<int>& frequencies);

// Where the tone is first heard at or after from (in samples): the start of
// the first three analysis windows in a row that match it; to within one
// window (10 ms). Nothing when it is not heard.
std::optional<std::int64_t> toneOnset(const Samples& sound, int frequency, std::int64_t from = 0);

// The frequencies of the tones heard, in order, quiet left out.
QList<int> toneSequence(const QList<ToneSegment>& segments);
// How long the given tone is heard in all.
int toneMilliseconds(const QList<ToneSegment>& segments, int frequency);

// How alike played and recorded are: the normalised correlation of played
// with the stretch of recorded where it fits best (1 for the same sound at
// any loudness, about 0 for unrelated sound).
double bestCorrelation(const Samples& played, const Samples& recorded);

} // namespace corvantis::test
