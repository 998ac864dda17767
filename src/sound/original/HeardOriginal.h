#pragma once

#include "sound/original/DesktopMonitor.h"
#include "sound/original/HeardSoundRing.h"
#include "sound/original/SentenceEndFinder.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvantis {

// The original that a say plays before the take: the last utterance the
// desktop played before the recording started. While it is enabled, the
// last 30 s of the default output's monitor are kept in a ring in memory
// (never on disk); the recorder's own playback is muted in it. When a
// recording starts, the moment is noted, and once the ring has caught up
// with it the last utterance before it becomes the original.
//
// Disabled, it holds no stream and no memory.
//
// The same monitor tells where sentences end in what the desktop plays,
// while a listener for them is set: then only a short ring is kept unless
// the original is wanted too, and nothing of it outlives the listener.
//
// Every member is called with the sound server's lock held; the monitor's
// deliveries reach it in the server's thread, with the lock held too.
class HeardOriginal {
public:
    using Sound = std::shared_ptr<const std::vector<std::int16_t>>;

    static constexpr int kKeptMs = 30000;
    // Kept for sentence ends alone: more than a delivery.
    static constexpr int kKeptForSentenceEndsMs = 1000;
    // The silence between the original and the take.
    static constexpr int kGapMs = 400;
    // What may still come out of the output after a playback has ended,
    // beyond what the monitor's latency accounts for.
    static constexpr int kPlaybackAfterglowMs = 200;

    // open: starts a monitor on the desktop's output, or gives null while
    // the sound server is not reached yet (listening starts at
    // connectionReady()).
    explicit HeardOriginal(DesktopMonitorOpener open) : open_(std::move(open)) {}
    HeardOriginal(const HeardOriginal&) = delete;
    HeardOriginal& operator=(const HeardOriginal&) = delete;

    // Starts or stops listening.
    void setEnabled(bool on);
    bool enabled() const { return enabled_; }
    // The connection is (again) ready: listening starts if it should.
    void connectionReady();
    // Stops listening for good and lets go of all it holds.
    void stopAll();

    // A new recording starts now: its original is the last utterance heard
    // before this moment.
    void recordingStarts();
    // The recorder's own playback starts or ends: what the monitor hears
    // meanwhile is not the desktop's.
    void playbackStarts();
    void playbackEnds();

    // Called in the loop's thread, lock held, with the moment (on the
    // steady clock) when the end of a sentence came out of the output; an
    // empty listener stops looking for sentence ends.
    using SentenceEndListener = std::function<void(std::chrono::steady_clock::time_point heardAt)>;
    void setSentenceEndListener(SentenceEndListener listener);

    // The original of the last recording, null when there is none.
    Sound original();

    // Whether sound from the monitor has arrived, and the memory held.
    bool listening() const { return monitor_ && monitor_->started() && !monitor_->failed(); }
    std::size_t bytesHeld() const;

private:
    bool wanted() const { return enabled_ || sentenceEnds_; }
    // Makes the ring fit what is wanted (long for the original, short for
    // sentence ends alone), with a new monitor when it changes.
    void fitRing();
    void listenIfWanted();
    void delivered();
    void findSentenceEnds();
    void takeOriginal();

    DesktopMonitorOpener open_;
    bool enabled_ = false;
    SentenceEndListener sentenceEnds_;
    std::unique_ptr<SentenceEndFinder> finder_; // fed the ring's samples in their numbering
    std::unique_ptr<HeardSoundRing> ring_;
    std::unique_ptr<DesktopMonitor> monitor_;
    std::optional<std::int64_t> moment_; // a recording's start, its original not yet taken
    Sound original_;
};

} // namespace corvantis
