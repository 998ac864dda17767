#pragma once

#include <cstdint>
#include <optional>

namespace corvantis {

// What counts as an utterance in sound the desktop played: a stretch of
// sound between two silences.
struct UtteranceRules {
    // Sound is quiet where its level over a 10 ms window stays below this
    // many dB below full scale (RMS; a full-scale square wave is 0 dB).
    double quietBelowDbfs = -40.0;
    // A pause at least this long separates two utterances; shorter pauses
    // (between the words of a sentence) belong to it.
    int pauseMs = 300;
    // The longest utterance kept: of a longer stretch, the end is kept.
    int longestMs = 15000;
    // Quiet kept on either side, so that a soft onset or a fading end is
    // not cut at the edge of a window.
    int marginMs = 30;
};

// Where an utterance lies, in samples from the start of the sound searched:
// [begin, end).
struct UtteranceBounds {
    std::int64_t begin = 0;
    std::int64_t end = 0;
    std::int64_t length() const { return end - begin; }
    bool operator==(const UtteranceBounds&) const = default;
};

// The last utterance in count samples (16-bit mono at the recording rate):
// from the last sound back to the pause before it, at most rules.longestMs
// long. Nothing when every window is quiet.
std::optional<UtteranceBounds> findLastUtterance(const std::int16_t* samples, std::int64_t count,
                                                 const UtteranceRules& rules = {});

} // namespace corvantis
