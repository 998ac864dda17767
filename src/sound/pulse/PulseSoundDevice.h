#pragma once

#include "sound/contract/RecordingFormat.h"
#include "sound/contract/SampleStore.h"
#include "sound/contract/SoundDevice.h"
#include "sound/original/HeardOriginal.h"
#include "sound/pulse/PulseConnection.h"
#include "sound/pulse/PulseStreams.h"

#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace corvantis {

// The real sound device: the recording in memory as 16-bit mono 44.1 kHz
// samples, captured from the default input and played to the default
// output through the sound server (PulseAudio, or PipeWire serving its
// protocol), loaded from and saved to a WAV file.
//
// Capture and playback run in libpulse's own thread: captured sound goes
// into the recording there, whatever the user-interface thread is doing,
// so a busy machine delays nothing that matters. Nothing called from the
// user-interface thread waits for the server: the operations start what
// they ask for and return; mode() tells where things stand, and a stream
// that ends or fails is settled on the user-interface thread through its
// event loop (or by the next operation, whichever comes first).
class PulseSoundDevice : public SoundDevice {
public:
    // longestRecording: the most samples a recording takes; capture stops
    // there and the failure listener is told.
    // When the sound server is reached: at once, or at connectToServer() or
    // the first operation that needs it, whichever comes first. A program
    // that waits lets its window appear first: connecting costs the
    // machine (and the server) work that the first frame does not need.
    enum class Connect { AtOnce, WhenAsked };

    explicit PulseSoundDevice(std::int64_t longestRecording = recording::kMaxSamples,
                              Connect connect = Connect::AtOnce);
    ~PulseSoundDevice() override;
    PulseSoundDevice(const PulseSoundDevice&) = delete;
    PulseSoundDevice& operator=(const PulseSoundDevice&) = delete;

    void setFileName(const QString& path) override;
    QString fileName() const override;
    void open() override;
    void close() override;
    void record() override;
    void stop() override;
    void stopAt(Moment moment) override;
    bool takeComplete() const override;
    void pause() override;
    void resume() override;
    void seek(std::int64_t position) override;
    void play() override;
    void save() override;
    PlayerMode mode() override;
    QString lastError() const override;
    void setCaptureFailureListener(FailureListener listener) override;
    void setPlaybackFailureListener(PlaybackFailureListener listener) override;
    void setInputSilenceListener(InputSilenceListener listener) override;
    void setHearOriginal(bool on) override;
    void setSayParts(SayParts parts) override { nextParts_ = parts; }
    bool hasOriginal() override;
    void setSentenceEndListener(SentenceEndListener listener) override;
    std::int64_t readRecording(std::int64_t position, std::int16_t* out, std::int64_t count) override;
    // Starts reaching the server, unless that is under way or done.
    void connectToServer() override;

    // The recording's length in samples (0 when closed) and the memory it
    // holds, for the tests and benchmarks.
    std::int64_t recordingLength() const;
    std::size_t recordingBytesHeld() const;
    // How many capture streams it has asked the server for, so that a test
    // can tell when the server has dealt with all of them.
    int captureStreamsOpened() const { return captureStreamsOpened_.load(); }
    // Whether the desktop's sound reaches the original's ring, and the
    // memory that the ring and the original hold.
    bool hearsDesktop() const;
    std::size_t originalBytesHeld() const;

private:
    void requireOpen();
    // Ends whatever stream runs, a recording with the sound of the moment;
    // the recording stays.
    void endStreams(Moment moment);
    // Ends a running recording with the sound of the moment; what is still
    // on its way comes in after (the take is finishing).
    void endCaptureAt(Moment moment);
    // Ends capture at once with what has come, a finishing take included.
    void finishCapture();
    // A take whose end is still on its way.
    bool takeFinishing() const;
    // The take's length, its end still on its way included.
    std::int64_t takeLength() const;
    void finishPlayback();
    void startCapture();
    void startPlayback();
    // A playback failed: it ends, and the user hears why.
    void playbackFailed(const QString& reason);
    // User-interface thread, while playing: ends a playback that the
    // server has not moved on for seconds (an output that plays nothing).
    void watchPlayback();
    void startWatchingPlayback();
    // User-interface thread, while recording: tells when no sound at all
    // has come for a while, and when it comes again.
    void watchCapture();
    void startWatchingCapture();

    // Loop thread: the connection changed, or a stream did.
    void onConnectionState(PulseConnection::State state);
    void streamChanged();
    // User-interface thread: takes in what the loop thread recorded.
    void settle();
    // Loop thread: has settle() run on the user-interface thread.
    void wakeUserInterface();
    void captureFailed(const QString& reason);

    PulseConnection connection_;
    // The loop thread wakes the user-interface thread through a pipe: a
    // write() is all it does, no lock of Qt's taken while it holds its own.
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::unique_ptr<QSocketNotifier> wakeNotifier_;
    QString fileName_;
    FailureListener listener_;
    PlaybackFailureListener playbackListener_;
    InputSilenceListener silenceListener_;
    // Looks at a running recording's growth a few times a second.
    QTimer captureWatch_;
    std::int64_t lastCaptured_ = -1;
    std::chrono::steady_clock::time_point capturedSince_;
    std::chrono::steady_clock::time_point captureLooked_;
    bool silenceToldThisTake_ = false;
    bool silenceShown_ = false;
    // Looks at a running playback's progress a few times a second.
    QTimer playbackWatch_;
    std::int64_t lastPlayed_ = -1;
    std::chrono::steady_clock::time_point playedSince_;
    std::chrono::steady_clock::time_point playbackLooked_;
    const std::int64_t longestRecording_;

    // Shared with the loop thread, guarded by the connection's lock.
    SampleStore samples_{longestRecording_};
    std::int64_t position_ = 0;
    std::unique_ptr<CaptureStream> capture_;
    // A capture stream stopped while the server was still creating it. It
    // stays until the server is done with it, and a new capture waits for
    // that: a server that falls behind (a loaded machine) then never has
    // more than one stream of ours to create, however quick the records and
    // stops, and never runs out of streams for the one that counts.
    std::unique_ptr<CaptureStream> givenUpCapture_;
    std::unique_ptr<PlaybackStream> playback_;
    // What the desktop played before the recording, for the say.
    HeardOriginal heard_;
    // What the next play() plays of a say, and what the present one plays.
    SayParts nextParts_ = SayParts::Both;
    SayParts playingParts_ = SayParts::Both;
    bool captureWanted_ = false; // record() came while the server was out of reach
    bool playWanted_ = false;    // play() likewise
    bool settlePosted_ = false;
    // Sentence ends heard in the loop thread, for the listener.
    std::vector<std::chrono::steady_clock::time_point> pendingSentenceEnds_;
    SentenceEndListener sentenceEndListener_;
    QString lastError_;
    QString pendingCaptureFailure_;
    QString pendingPlaybackFailure_;
    CaptureLeft pendingCaptureLeft_ = CaptureLeft::Nothing;
    // Written under the lock; read without it.
    std::atomic<PlayerMode> mode_{PlayerMode::NotReady};
    std::atomic<int> captureStreamsOpened_{0};
};

} // namespace corvantis
