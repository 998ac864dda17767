#include "sound/original/UtteranceFinder.h"

#include "sound/contract/RecordingFormat.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace corvantis {

namespace {

constexpr std::int64_t kWindow = recording::kSampleRate / 100; // 10 ms
constexpr int kWindowMs = 10;
// The level of a window of digital silence.
constexpr double kSilentDb = -200.0;
// The speech level is that of the loudest windows but a few: a click or a
// single peak does not set it.
constexpr double kSpeechShare = 0.98;

double levelDb(const std::int16_t* samples, std::int64_t from, std::int64_t length)
{
    double sum = 0;
    for (std::int64_t i = from; i < from + length; ++i) {
        const double x = samples[i];
        sum += x * x;
    }
    const double meanSquare = sum / static_cast<double>(length);
    return meanSquare > 0 ? 10.0 * std::log10(meanSquare / (32768.0 * 32768.0)) : kSilentDb;
}

// The value that the given share of the values does not exceed.
double quantile(std::vector<double> values, double share)
{
    if (values.empty())
        return kSilentDb;
    const auto k = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
    return values[k];
}

// An utterance in windows counted back from the end of the sound: last is
// its last window (the smaller number), first its first.
struct Stretch {
    std::int64_t last = 0;
    std::int64_t first = 0;
    std::int64_t loudWindows = 0;
};

class UtteranceSearch {
public:
    UtteranceSearch(const std::int16_t* samples, std::int64_t count, const UtteranceRules& rules)
        : rules_(rules),
          count_(count),
          windows_((count + kWindow - 1) / kWindow),
          pauseWindows_(std::max<std::int64_t>(1, recording::samplesIn(rules.pauseMs) / kWindow)),
          shortestWindows_(std::max<std::int64_t>(1, recording::samplesIn(rules.shortestMs) / kWindow)),
          longest_(recording::samplesIn(rules.longestMs))
    {
        // Windows are counted back from the end, so that the end of the
        // sound (the moment searched up to) is always a window edge; a part
        // window is left at the start.
        levels_.resize(static_cast<std::size_t>(windows_));
        for (std::int64_t w = 0; w < windows_; ++w)
            levels_[static_cast<std::size_t>(w)] = levelDb(samples, start(w), end(w) - start(w));

        // The speech level, from the stretch an utterance may come from.
        const std::int64_t recent = std::min(windows_, std::max<std::int64_t>(1, longest_ / kWindow));
        speechDb_ = quantile({levels_.begin(), levels_.begin() + static_cast<std::ptrdiff_t>(recent)}, kSpeechShare);
        loudAboveDb_ = std::max(speechDb_ - rules.belowSpeechDb, rules.quietestDbfs);
        // The bed: the typical level of all that is not loud.
        std::vector<double> rest;
        for (const double level : levels_) {
            if (level <= loudAboveDb_)
                rest.push_back(level);
        }
        soundAboveDb_ = std::clamp(quantile(std::move(rest), 0.5) + rules.aboveBedDb, rules.quietestDbfs, loudAboveDb_);
    }

    bool anySound() const { return speechDb_ > rules_.quietestDbfs; }

    // The last utterance that ends at window from or before it.
    std::optional<Stretch> lastFrom(std::int64_t from) const
    {
        std::int64_t w = from;
        for (;;) {
            while (w < windows_ && !loud(w))
                ++w;
            if (w >= windows_)
                return std::nullopt;
            Stretch stretch{w, w, 1};
            // Soft sound (between the bed and the loud) neither ends the
            // utterance nor counts towards the pause that does.
            std::int64_t quietRun = 0;
            for (++w; w < windows_ && quietRun < pauseWindows_; ++w) {
                if (loud(w)) {
                    stretch.first = w;
                    ++stretch.loudWindows;
                    quietRun = 0;
                    // Nothing further back can be kept.
                    if (end(stretch.last) - start(stretch.first) >= longest_)
                        break;
                } else if (!soft(w)) {
                    ++quietRun;
                }
            }
            if (stretch.loudWindows >= shortestWindows_)
                return widened(stretch);
            // A click: the utterance is further back.
            w = stretch.first + 1;
        }
    }

    // Whether the utterance still sounded at the end of the sound, having
    // begun only a moment before.
    bool justBegun(const Stretch& stretch) const
    {
        return stretch.last * kWindowMs < rules_.stillSoundingMs
               && end(stretch.last) - start(stretch.first) < recording::samplesIn(rules_.lateKeyMs);
    }

    UtteranceBounds bounds(const Stretch& stretch) const
    {
        const std::int64_t margin = recording::samplesIn(rules_.marginMs);
        UtteranceBounds bounds;
        bounds.end = std::min(count_, end(stretch.last) + margin);
        bounds.begin = std::max<std::int64_t>(0, start(stretch.first) - margin);
        if (bounds.length() > longest_)
            bounds.begin = bounds.end - longest_;
        return bounds;
    }

private:
    std::int64_t start(std::int64_t w) const { return std::max<std::int64_t>(0, count_ - (w + 1) * kWindow); }
    std::int64_t end(std::int64_t w) const { return count_ - w * kWindow; }
    double level(std::int64_t w) const { return levels_[static_cast<std::size_t>(w)]; }
    bool loud(std::int64_t w) const { return level(w) > loudAboveDb_; }
    bool soft(std::int64_t w) const { return level(w) > soundAboveDb_; }

    // The soft edges join the utterance: a fading end, a soft onset; never
    // more of them than a pause holds, so that a bed above the bed's level
    // cannot take over.
    Stretch widened(Stretch stretch) const
    {
        for (std::int64_t n = 1; n < pauseWindows_ && stretch.last > 0 && soft(stretch.last - 1); ++n)
            --stretch.last;
        for (std::int64_t n = 1; n < pauseWindows_ && stretch.first + 1 < windows_ && soft(stretch.first + 1); ++n)
            ++stretch.first;
        return stretch;
    }

    const UtteranceRules& rules_;
    std::int64_t count_;
    std::int64_t windows_;
    std::int64_t pauseWindows_;
    std::int64_t shortestWindows_;
    std::int64_t longest_;
    std::vector<double> levels_;
    double speechDb_ = kSilentDb;
    double loudAboveDb_ = 0;
    double soundAboveDb_ = 0;
};

} // namespace

std::optional<UtteranceBounds> findLastUtterance(const std::int16_t* samples, std::int64_t count,
                                                 const UtteranceRules& rules)
{
    if (!samples || count <= 0)
        return std::nullopt;
    const UtteranceSearch search(samples, count, rules);
    if (!search.anySound())
        return std::nullopt;
    std::optional<Stretch> found = search.lastFrom(0);
    if (!found)
        return std::nullopt;
    // A key pressed a moment into a new utterance (late for the one
    // before) means the one before; with nothing before it, what began is
    // all there is.
    if (search.justBegun(*found)) {
        if (const std::optional<Stretch> before = search.lastFrom(found->first + 1))
            found = before;
    }
    return search.bounds(*found);
}

} // namespace corvantis
