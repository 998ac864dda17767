#pragma once

#include "voice/VoiceDetector.h"

#include <cstdint>

namespace corvantis {

// Decides from a take as it is recorded whether the learner has spoken and
// when they have finished: fed the take's frames in order, it asks the
// detector about each and applies the rules below. Pure and single-threaded.
class TakeEndFinder {
public:
    struct Rules {
        // A take counts as started after this much speech in one stretch
        // (a breath or a click is shorter).
        int shortestSpeechMs = 200;
        // The take ends after this much quiet following the speech; a
        // pause between words is shorter. Never below 300 ms.
        int endingQuietMs = 600;
        // After the speech, a run of voice this short is a stray frame of
        // a noise bed, not the learner again.
        int strayVoiceMs = 100;
        // No speech that counts by then: the learner said nothing.
        int longestWaitMs = 8000;
    };

    enum class State {
        Waiting,  // no speech yet
        Speaking, // the take has started; the learner may still be speaking
        Ended,    // the learner spoke and has been quiet long enough since
        NoSpeech, // nothing was said within the longest wait
    };

    explicit TakeEndFinder(VoiceDetector& detector) : TakeEndFinder(detector, Rules{}) {}
    TakeEndFinder(VoiceDetector& detector, const Rules& rules);

    // Takes the next count samples of the take (16-bit mono at the
    // detector's rate); a part frame waits for the rest. Returns the state
    // after them. Once Ended or NoSpeech, further samples change nothing.
    State feed(const std::int16_t* samples, std::int64_t count);

    State state() const { return state_; }
    // Samples given so far.
    std::int64_t fed() const { return fed_; }
    // Where the speech that counts began and where the last of it ended,
    // in samples from the take's start; meaningful from Speaking on.
    std::int64_t speechBegan() const { return speechBegan_; }
    std::int64_t speechEnded() const { return speechEnded_; }

private:
    void frameDone(bool voice);

    VoiceDetector& detector_;
    Rules rules_;
    State state_ = State::Waiting;
    std::int64_t fed_ = 0;
    std::int16_t frame_[VoiceDetector::kFrameSamples] = {};
    int frameFill_ = 0;
    std::int64_t frames_ = 0;
    int voicedRun_ = 0;
    int quietRun_ = 0;
    std::int64_t speechBegan_ = 0;
    std::int64_t speechEnded_ = 0;
};

} // namespace corvantis
