#pragma once

#include "voice/VoiceDetector.h"

#include <memory>

namespace corvantis {

// WebRTC's voice detection (webrtc-audio-processing) at its lowest
// likelihood setting: the one measured to keep the ends of speech in white,
// pink and brown noise and mains hum down to 5 dB SNR. Nothing else of the
// audio processing runs; the frame passed in is not changed.
class WebRtcVoiceDetector : public VoiceDetector {
public:
    // Raises std::runtime_error when the library cannot be set up.
    WebRtcVoiceDetector();
    ~WebRtcVoiceDetector() override;
    WebRtcVoiceDetector(const WebRtcVoiceDetector&) = delete;
    WebRtcVoiceDetector& operator=(const WebRtcVoiceDetector&) = delete;

    bool hasVoice(const std::int16_t* frame) override;

private:
    struct Processing;
    std::unique_ptr<Processing> processing_;
};

} // namespace corvantis
