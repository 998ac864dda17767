#include "voice/WebRtcVoiceDetector.h"

#include <webrtc/modules/audio_processing/include/audio_processing.h>

#include <array>
#include <stdexcept>

namespace corvantis {

struct WebRtcVoiceDetector::Processing {
    std::unique_ptr<webrtc::AudioProcessing> apm;
    webrtc::StreamConfig input{VoiceDetector::kSampleRate, 1};
    // The processed frame is not wanted: it goes out at the lowest rate.
    webrtc::StreamConfig output{16000, 1};
    std::array<float, VoiceDetector::kFrameSamples> in{};
    std::array<float, 160> out{};
};

WebRtcVoiceDetector::WebRtcVoiceDetector() : processing_(std::make_unique<Processing>())
{
    processing_->apm.reset(webrtc::AudioProcessing::Create());
    if (!processing_->apm)
        throw std::runtime_error("The voice detector could not be set up.");
    webrtc::AudioProcessing& apm = *processing_->apm;
    // Only the voice detection: every other part is off by default, and the
    // high-pass filter is left off so the detector sees the take as it is.
    webrtc::VoiceDetection& detection = *apm.voice_detection();
    if (detection.Enable(true) != webrtc::AudioProcessing::kNoError
        || detection.set_likelihood(webrtc::VoiceDetection::kVeryLowLikelihood) != webrtc::AudioProcessing::kNoError
        || detection.set_frame_size_ms(VoiceDetector::kFrameMs) != webrtc::AudioProcessing::kNoError)
        throw std::runtime_error("The voice detector could not be set up.");
}

WebRtcVoiceDetector::~WebRtcVoiceDetector() = default;

bool WebRtcVoiceDetector::hasVoice(const std::int16_t* frame)
{
    Processing& p = *processing_;
    for (int i = 0; i < kFrameSamples; ++i)
        p.in[static_cast<std::size_t>(i)] = static_cast<float>(frame[i]) / 32768.0F;
    const float* const source[] = {p.in.data()};
    float* const destination[] = {p.out.data()};
    if (p.apm->ProcessStream(source, p.input, p.output, destination) != webrtc::AudioProcessing::kNoError)
        return false;
    return p.apm->voice_detection()->stream_has_voice();
}

} // namespace corvantis
