#include "sound/original/SentenceEndFinder.h"

#include "sound/contract/RecordingFormat.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvantis {

namespace {

constexpr int kFrame = recording::kSampleRate / 100; // 10 ms
constexpr int kFrameMs = 10;
constexpr double kCutOffHz = 200.0;
// How quickly the floor follows: down at once to a quieter frame, up
// slowly in pauses, and very slowly during speech, so that a background
// that grows louder and stays becomes the new floor within seconds without
// the speech itself ever becoming the floor.
constexpr double kFallShare = 0.5;
constexpr double kRiseInPauseDbPerFrame = 0.05;
constexpr double kRiseInSpeechDbPerFrame = 0.02;

} // namespace

SentenceEndFinder::SentenceEndFinder(const Rules& rules) : rules_(rules)
{
    // Bilinear transform of a second-order Butterworth high-pass.
    const double k = std::tan(std::numbers::pi * kCutOffHz / recording::kSampleRate);
    const double q = 1.0 / std::numbers::sqrt2;
    const double norm = 1.0 / (1.0 + k / q + k * k);
    b0_ = norm;
    b1_ = -2.0 * norm;
    b2_ = norm;
    a1_ = 2.0 * (k * k - 1.0) * norm;
    a2_ = (1.0 - k / q + k * k) * norm;
}

double SentenceEndFinder::highPass(double x)
{
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
}

void SentenceEndFinder::feed(const std::int16_t* samples, std::int64_t count, std::vector<std::int64_t>& ends)
{
    if (!samples || count <= 0)
        return;
    for (std::int64_t i = 0; i < count; ++i) {
        const double y = highPass(samples[i]);
        frameSum_ += y * y;
        ++fed_;
        if (++frameFill_ == kFrame)
            frameDone(ends);
    }
}

void SentenceEndFinder::startAt(std::int64_t number)
{
    if (fed_ == 0)
        fed_ = std::max<std::int64_t>(0, number);
}

void SentenceEndFinder::feedSilence(std::int64_t count, std::vector<std::int64_t>& ends)
{
    const std::int16_t zeros[kFrame] = {};
    while (count > 0) {
        const std::int64_t part = std::min<std::int64_t>(count, kFrame);
        feed(zeros, part, ends);
        count -= part;
    }
}

void SentenceEndFinder::frameDone(std::vector<std::int64_t>& ends)
{
    // The frame's level against full scale, as the utterance finder
    // measures it (a full-scale square wave is 0 dB).
    const double meanSquare = frameSum_ / kFrame;
    frameSum_ = 0;
    frameFill_ = 0;
    const double db = meanSquare > 0 ? 10.0 * std::log10(meanSquare / (32768.0 * 32768.0)) : -200.0;
    const double level = std::max(db, rules_.lowestFloorDbfs);

    if (!floorKnown_) {
        floorKnown_ = true;
        floorDb_ = level;
    }
    // Within an utterance, the lower threshold holds.
    const double above = speechFrames_ > 0 ? rules_.stayAboveFloorDb : rules_.aboveFloorDb;
    const bool speech = db > floorDb_ + above && db > rules_.quietestSpeechDbfs;
    if (level < floorDb_)
        floorDb_ += (level - floorDb_) * kFallShare;
    else
        floorDb_ = std::min(level, floorDb_ + (speech ? kRiseInSpeechDbPerFrame : kRiseInPauseDbPerFrame));

    if (speech) {
        ++speechFrames_;
        quietFrames_ = 0;
        lastSpeechEnd_ = fed_;
        return;
    }
    if (speechFrames_ == 0)
        return;
    if (++quietFrames_ * kFrameMs < rules_.pauseMs)
        return;
    if (speechFrames_ * kFrameMs >= rules_.shortestSpeechMs)
        ends.push_back(lastSpeechEnd_);
    speechFrames_ = 0;
    quietFrames_ = 0;
}

} // namespace corvantis
