/*
 * Makes test tones and finds them again in recorded sound. The analysis uses 10 ms windows of
 * kRate / 100 = 441 samples. A window matches a frequency when its RMS reaches kMinRms and its
 * purity for that frequency exceeds kMinPurity. toneSegments labels every window and then cleans
 * up the list of runs; toneSequence and toneMilliseconds read that list. toneOnset looks for three
 * matching windows in a row, and bestCorrelation finds where a played sound sits inside a
 * recording, first coarsely and then exactly.
 */
#include "ToneSignal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvantis::test {

namespace {

constexpr int kWindow = kRate / 100; // 10 ms
constexpr double kMinPurity = 0.8;
constexpr double kMinRms = 500.0;

// Normalised correlation of the window with the best-fitting sine of the
// frequency: 1 for a pure tone of it, near 0 for another tone or noise.
double purity(const std::int16_t* window, int frequency)
{
    // The sine and cosine sums project the window onto both phases, so the result does not depend
    // on where the tone's cycle starts. For a pure sine of amplitude A with whole cycles in the
    // window, sinSum² + cosSum² is (A·441/2)² and the energy is A²·441/2, so the ratio is 1.
    double sinSum = 0, cosSum = 0, energy = 0;
    for (int i = 0; i < kWindow; ++i) {
        const double phase = 2 * std::numbers::pi * frequency * i / kRate;
        const double x = window[i];
        sinSum += x * std::sin(phase);
        cosSum += x * std::cos(phase);
        energy += x * x;
    }
    if (energy <= 0)
        return 0;
    // A sine of unit amplitude over the window has energy kWindow / 2.
    return std::sqrt((sinSum * sinSum + cosSum * cosSum) / (energy * kWindow / 2.0));
}

} // namespace

Samples tone(int frequency, int milliseconds, int amplitude)
{
    // Each sample is amplitude·sin truncated toward zero; the phase starts at 0, so the first
    // sample is 0.
    Samples samples(static_cast<std::size_t>(samplesIn(milliseconds)));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(
            amplitude * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / kRate));
    return samples;
}

Samples silence(int milliseconds)
{
    return Samples(static_cast<std::size_t>(samplesIn(milliseconds)), 0);
}

Samples joined(const QList<Samples>& parts)
{
    Samples all;
    for (const Samples& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

QList<ToneSegment> toneSegments(const Samples& sound, const QList<int>& frequencies)
{
    QList<int> labels;
    // Only whole windows are labelled; a tail shorter than 441 samples is ignored.
    for (std::size_t at = 0; at + kWindow <= sound.size(); at += kWindow) {
        const std::int16_t* window = sound.data() + at;
        double energy = 0;
        for (int i = 0; i < kWindow; ++i)
            energy += double(window[i]) * window[i];
        int label = 0;
        if (std::sqrt(energy / kWindow) >= kMinRms) {
            // best starts at kMinPurity, so a candidate must exceed 0.8. Because the comparison is
            // strict, on equal purity the earlier frequency in the list wins.
            double best = kMinPurity;
            for (int frequency : frequencies) {
                const double p = purity(window, frequency);
                if (p > best) {
                    best = p;
                    label = frequency;
                }
            }
            // Loud but no candidate tone: still not quiet, mark it so.
            if (label == 0)
                label = -1;
        }
        labels.append(label);
    }

    QList<ToneSegment> segments;
    // Equal labels in a row merge into one segment, and each window adds 10 ms.
    for (int label : labels) {
        if (!segments.isEmpty() && segments.last().frequency == label)
            segments.last().milliseconds += 10;
        else
            segments.append({label, 10});
    }
    // A single window between two windows of one tone is where the analysis
    // straddled a boundary or a glitch; fold it into its neighbours.
    for (qsizetype i = 1; i + 1 < segments.size();) {
        // Only a single window (10 ms) between two equal neighbours is folded. For 440(50) -1(10)
        // 440(30) this gives 440(90). i is not advanced after a fold, so the merged segment is
        // checked against its new neighbour.
        if (segments[i].milliseconds < 20 && segments[i - 1].frequency == segments[i + 1].frequency) {
            segments[i - 1].milliseconds += segments[i].milliseconds + segments[i + 1].milliseconds;
            segments.remove(i, 2);
        } else {
            ++i;
        }
    }
    // After folding, short non-quiet segments that are still left are dropped, while short quiet
    // stays. This can leave two equal segments side by side, which toneSequence skips as repeats.
    segments.removeIf([](const ToneSegment& s) { return s.milliseconds < 20 && s.frequency != 0; });
    while (!segments.isEmpty() && segments.first().frequency == 0)
        segments.removeFirst();
    while (!segments.isEmpty() && segments.last().frequency == 0)
        segments.removeLast();
    return segments;
}

std::optional<std::int64_t> toneOnset(const Samples& sound, int frequency, std::int64_t from)
{
    const auto matches = [&](std::int64_t at) {
        const std::int16_t* window = sound.data() + at;
        double energy = 0;
        for (int i = 0; i < kWindow; ++i)
            energy += double(window[i]) * window[i];
        // This is the same loudness and purity test as toneSegments, but against one frequency
        // only, with no competing candidates.
        return std::sqrt(energy / kWindow) >= kMinRms && purity(window, frequency) > kMinPurity;
    };
    int run = 0;
    // Windows are laid out from from, not from sample 0, and a negative from counts as 0.
    for (std::int64_t at = std::max<std::int64_t>(from, 0); at + kWindow <= static_cast<std::int64_t>(sound.size());
         at += kWindow) {
        run = matches(at) ? run + 1 : 0;
        // The returned position is the first of the three windows. When the windows at 0, 441 and
        // 882 match, the result is 0.
        if (run == 3)
            return at - 2 * kWindow;
    }
    return std::nullopt;
}

QList<int> toneSequence(const QList<ToneSegment>& segments)
{
    QList<int> sequence;
    for (const ToneSegment& s : segments) {
        // Only labels above 0 are kept, so both quiet (0) and loud-but-unknown (-1) are left out,
        // and repeats in a row collapse into one.
        if (s.frequency > 0 && (sequence.isEmpty() || sequence.last() != s.frequency))
            sequence.append(s.frequency);
    }
    return sequence;
}

int toneMilliseconds(const QList<ToneSegment>& segments, int frequency)
{
    int total = 0;
    for (const ToneSegment& s : segments) {
        // All segments of the frequency count, wherever they lie; asking for 0 gives the quiet
        // between tones, since quiet at the ends was already removed.
        if (s.frequency == frequency)
            total += s.milliseconds;
    }
    return total;
}

double bestCorrelation(const Samples& played, const Samples& recorded)
{
    if (played.empty() || recorded.size() < played.size())
        return 0;
    // The offset is found on sums of 8 samples, then refined sample by sample.
    constexpr std::size_t kBlock = 8;
    const auto blocks = [](const Samples& sound) {
        // Samples past the last whole block of 8 are left out of the coarse search.
        std::vector<double> summed(sound.size() / kBlock);
        for (std::size_t i = 0; i < summed.size(); ++i)
            for (std::size_t k = 0; k < kBlock; ++k)
                summed[i] += sound[i * kBlock + k];
        return summed;
    };
    const auto correlationAt = [](const auto& a, const auto& b, std::size_t offset) {
        double product = 0, energyA = 0, energyB = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const double x = a[i];
            const double y = b[offset + i];
            product += x * y;
            energyA += x * x;
            energyB += y * y;
        }
        // When either side has no energy, the result is 0 instead of a division by zero.
        return energyA > 0 && energyB > 0 ? product / std::sqrt(energyA * energyB) : 0.0;
    };

    const std::vector<double> coarsePlayed = blocks(played);
    const std::vector<double> coarseRecorded = blocks(recorded);
    std::size_t coarseBest = 0;
    // -2 lies below any correlation, which ranges from -1 to 1, so the first offset always becomes
    // the starting best.
    double coarseValue = -2;
    for (std::size_t offset = 0; offset + coarsePlayed.size() <= coarseRecorded.size(); ++offset) {
        const double value = correlationAt(coarsePlayed, coarseRecorded, offset);
        if (value > coarseValue) {
            coarseValue = value;
            coarseBest = offset;
        }
    }
    double best = -2;
    // The coarse offset is converted back to samples and refined within ±16 samples, clipped at 0
    // and at the end of recorded. A coarse best of 100 searches offsets 784 to 816.
    const std::size_t centre = coarseBest * kBlock;
    for (std::size_t offset = centre > 2 * kBlock ? centre - 2 * kBlock : 0;
         offset <= centre + 2 * kBlock && offset + played.size() <= recorded.size(); ++offset)
        best = std::max(best, correlationAt(played, recorded, offset));
    return best;
}

} // namespace corvantis::test
