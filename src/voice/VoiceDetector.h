#pragma once

#include <cstdint>

namespace corvantis {

// Tells, frame by frame, whether a stream of recorded sound holds a voice.
// Frames are 10 ms of 16-bit mono at the recording rate, given in order;
// a detector may keep state from one frame to the next.
class VoiceDetector {
public:
    // The recording's rate, and 10 ms of it.
    static constexpr int kSampleRate = 44100;
    static constexpr int kFrameMs = 10;
    static constexpr int kFrameSamples = kSampleRate * kFrameMs / 1000;

    virtual ~VoiceDetector() = default;

    // Whether the frame (kFrameSamples samples) holds a voice.
    virtual bool hasVoice(const std::int16_t* frame) = 0;
};

} // namespace corvantis
