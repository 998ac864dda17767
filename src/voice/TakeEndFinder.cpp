#include "voice/TakeEndFinder.h"

#include <algorithm>
#include <cstring>

namespace corvantis {

TakeEndFinder::TakeEndFinder(VoiceDetector& detector, const Rules& rules) : detector_(detector), rules_(rules)
{
    // A pause between words never ends a take, whatever a caller asks.
    rules_.endingQuietMs = std::max(rules_.endingQuietMs, 300);
    rules_.shortestSpeechMs = std::max(rules_.shortestSpeechMs, VoiceDetector::kFrameMs);
}

TakeEndFinder::State TakeEndFinder::feed(const std::int16_t* samples, std::int64_t count)
{
    while (count > 0 && (state_ == State::Waiting || state_ == State::Speaking)) {
        const int take = static_cast<int>(std::min<std::int64_t>(count, VoiceDetector::kFrameSamples - frameFill_));
        std::memcpy(frame_ + frameFill_, samples, static_cast<std::size_t>(take) * sizeof(std::int16_t));
        frameFill_ += take;
        samples += take;
        count -= take;
        fed_ += take;
        if (frameFill_ == VoiceDetector::kFrameSamples) {
            frameFill_ = 0;
            frameDone(detector_.hasVoice(frame_));
        }
    }
    fed_ += std::max<std::int64_t>(count, 0);
    return state_;
}

void TakeEndFinder::frameDone(bool voice)
{
    ++frames_;
    const std::int64_t frameEnd = frames_ * VoiceDetector::kFrameSamples;
    const int msSoFar = static_cast<int>(frames_ * VoiceDetector::kFrameMs);
    voicedRun_ = voice ? voicedRun_ + 1 : 0;
    const int voicedMs = voicedRun_ * VoiceDetector::kFrameMs;
    if (state_ == State::Waiting) {
        if (voicedMs >= rules_.shortestSpeechMs) {
            state_ = State::Speaking;
            speechBegan_ = frameEnd - std::int64_t{voicedRun_} * VoiceDetector::kFrameSamples;
            speechEnded_ = frameEnd;
            quietRun_ = 0;
        } else if (!voice && msSoFar >= rules_.longestWaitMs) {
            state_ = State::NoSpeech;
        }
        return;
    }
    // Speaking. In a noise bed the detector takes a frame here and there
    // for speech: a stray run shorter than strayVoiceMs goes on counting
    // as quiet; a longer one is the learner speaking again.
    if (voice && (voicedMs >= rules_.strayVoiceMs || quietRun_ == 0)) {
        quietRun_ = 0;
        speechEnded_ = frameEnd;
        return;
    }
    ++quietRun_;
    if (quietRun_ * VoiceDetector::kFrameMs >= rules_.endingQuietMs)
        state_ = State::Ended;
}

} // namespace corvantis
