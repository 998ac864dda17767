#pragma once

#include <cstdint>
#include <optional>

namespace corvantis {

// What counts as an utterance in sound the desktop played: a stretch of
// speech between two pauses. Levels are those of 10 ms windows, in dB below
// full scale (RMS; a full-scale square wave is 0 dB).
//
// The threshold follows the sound itself rather than a fixed level: a
// window is loud when it stands within belowSpeechDb of the speech level
// (the loudest windows of the last longestMs), so that a bed of music or
// noise well under the speech leaves the pauses quiet. An utterance's soft
// edges (a fading vowel, a final consonant) are kept while they stand
// aboveBedDb over the bed (the typical level of what is not loud).
struct UtteranceRules {
    double belowSpeechDb = 15.0;
    double aboveBedDb = 6.0;
    // Nothing quieter than this is ever sound.
    double quietestDbfs = -55.0;
    // A pause at least this long separates two utterances; shorter pauses
    // (between the words of a sentence) belong to it.
    int pauseMs = 300;
    // An utterance holds at least this much loud sound: a click is not one.
    int shortestMs = 100;
    // The longest utterance kept: of a longer stretch, the end is kept.
    int longestMs = 15000;
    // Quiet kept on either side, so that a soft onset or a fading end is
    // not cut at the edge of a window.
    int marginMs = 30;
    // An utterance that still sounds at the end of the sound searched (less
    // quiet after it than stillSoundingMs) and began less than lateKeyMs
    // before that end had only just begun when the search was asked for (a
    // key pressed late, as the next sentence began): the one before it is
    // the one meant.
    int stillSoundingMs = 200;
    int lateKeyMs = 500;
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
// long. Nothing when no window is louder than rules.quietestDbfs.
std::optional<UtteranceBounds> findLastUtterance(const std::int16_t* samples, std::int64_t count,
                                                 const UtteranceRules& rules = {});

} // namespace corvantis
