#pragma once

#include <cstdint>
#include <vector>

namespace corvantis {

// Finds where each sentence ends in sound that streams in (what the desktop
// plays): an utterance followed by a pause long enough not to be one
// between words. It looks at the energy of 10 ms frames of sound high-passed
// at 200 Hz (hum and rumble left out), against a noise floor that follows
// the quietest frames, so that a steady background under the speech (noise,
// a fan) still leaves the pauses quiet.
//
// Pure and single-threaded: it sees only the samples it is given.
class SentenceEndFinder {
public:
    struct Rules {
        // A frame starts speech when its energy stands this far above the
        // floor, and goes on with speech already under way while it stands
        // stayAboveFloorDb above it: the soft ends of words (a fading
        // vowel, a nasal) stay speech in a noise bed.
        double aboveFloorDb = 9.0;
        double stayAboveFloorDb = 4.0;
        // The floor never goes lower than this (digital silence).
        double lowestFloorDbfs = -70.0;
        // A frame quieter than this is never speech, whatever the floor.
        double quietestSpeechDbfs = -55.0;
        // A sentence ends after this much quiet; a shorter pause (between
        // the words of a sentence) ends nothing.
        int pauseMs = 250;
        // An utterance needs this much speech in all: a click is not one.
        int shortestSpeechMs = 100;
    };

    SentenceEndFinder() : SentenceEndFinder(Rules{}) {}
    explicit SentenceEndFinder(const Rules& rules);

    // Takes the next count samples (16-bit mono at the recording rate) and
    // appends to ends where each sentence found in them ended: the number
    // of the sample after its last speech frame, counted from the first
    // sample ever given. A sentence end is found pauseMs after it.
    void feed(const std::int16_t* samples, std::int64_t count, std::vector<std::int64_t>& ends);
    // count samples of silence (sound that was not heard).
    void feedSilence(std::int64_t count, std::vector<std::int64_t>& ends);

    // Counts the samples from number on, as if those before it had been
    // given and were silence; for a finder that has been given nothing.
    void startAt(std::int64_t number);

    // How many samples were ever given.
    std::int64_t fed() const { return fed_; }
    // The noise floor in dB below full scale, for the tests.
    double floorDbfs() const { return floorDb_; }

private:
    double highPass(double x);
    void frameDone(std::vector<std::int64_t>& ends);

    Rules rules_;
    // The 200 Hz high-pass: a second-order Butterworth section.
    double b0_ = 0, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;

    std::int64_t fed_ = 0;
    double frameSum_ = 0; // sum of squares of the frame so far
    int frameFill_ = 0;
    bool floorKnown_ = false;
    double floorDb_ = 0;
    // The utterance under way: its speech so far, and where its last speech
    // frame ended.
    int speechFrames_ = 0;
    int quietFrames_ = 0;
    std::int64_t lastSpeechEnd_ = 0;
};

} // namespace corvantis
