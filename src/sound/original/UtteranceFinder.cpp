#include "sound/original/UtteranceFinder.h"

#include "sound/contract/RecordingFormat.h"

#include <algorithm>
#include <cmath>

namespace corvantis {

namespace {

constexpr std::int64_t kWindow = recording::kSampleRate / 100; // 10 ms

// Whether the window of samples [from, from + length) is louder than the
// threshold, compared as sums of squares so that no square root is taken.
bool isLoud(const std::int16_t* samples, std::int64_t from, std::int64_t length, double thresholdSquared)
{
    double sum = 0;
    for (std::int64_t i = from; i < from + length; ++i) {
        const double x = samples[i];
        sum += x * x;
    }
    return sum > thresholdSquared * static_cast<double>(length);
}

} // namespace

std::optional<UtteranceBounds> findLastUtterance(const std::int16_t* samples, std::int64_t count,
                                                 const UtteranceRules& rules)
{
    if (!samples || count <= 0)
        return std::nullopt;
    const double threshold = 32768.0 * std::pow(10.0, rules.quietBelowDbfs / 20.0);
    const double thresholdSquared = threshold * threshold;
    // Windows are counted back from the end, so that the end of the sound
    // (the moment searched up to) is always a window edge; a part window is
    // left at the start.
    const std::int64_t windows = (count + kWindow - 1) / kWindow;
    const auto windowStart = [&](std::int64_t w) { return std::max<std::int64_t>(0, count - (w + 1) * kWindow); };
    const auto windowEnd = [&](std::int64_t w) { return count - w * kWindow; };
    const auto loud = [&](std::int64_t w) {
        const std::int64_t from = windowStart(w);
        return isLoud(samples, from, windowEnd(w) - from, thresholdSquared);
    };

    // w counts windows back from the end: 0 is the last.
    std::int64_t w = 0;
    while (w < windows && !loud(w))
        ++w;
    if (w == windows)
        return std::nullopt;
    const std::int64_t lastLoud = w;
    const std::int64_t pauseWindows = std::max<std::int64_t>(1, recording::samplesIn(rules.pauseMs) / kWindow);
    const std::int64_t longest = recording::samplesIn(rules.longestMs);
    std::int64_t firstLoud = w;
    std::int64_t quietRun = 0;
    for (++w; w < windows && quietRun < pauseWindows; ++w) {
        if (loud(w)) {
            firstLoud = w;
            quietRun = 0;
            // Nothing further back can be kept.
            if (windowEnd(lastLoud) - windowStart(firstLoud) >= longest)
                break;
        } else {
            ++quietRun;
        }
    }

    const std::int64_t margin = recording::samplesIn(rules.marginMs);
    UtteranceBounds bounds;
    bounds.end = std::min(count, windowEnd(lastLoud) + margin);
    bounds.begin = std::max<std::int64_t>(0, windowStart(firstLoud) - margin);
    if (bounds.length() > longest)
        bounds.begin = bounds.end - longest;
    return bounds;
}

} // namespace corvantis
