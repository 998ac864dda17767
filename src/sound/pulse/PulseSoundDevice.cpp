#include "sound/pulse/PulseSoundDevice.h"

#include "sound/pulse/MonitorCapture.h"
#include "sound/wav/WavFileReader.h"
#include "sound/wav/WavFileWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace corvantis {

namespace {

using Lock = PulseConnection::Lock;

QString inputRefused(const QString& reason)
{
    return QStringLiteral("No sound input could be opened: is a sound server (PipeWire or PulseAudio) running?\n(%1)")
        .arg(reason);
}

QString inputLost(const QString& reason)
{
    return QStringLiteral("The sound input was lost while recording (%1). What was recorded up to then is kept.")
        .arg(reason);
}

QString recordingFull()
{
    return QStringLiteral("The recording reached the longest a recording may last (two hours) and was stopped there.");
}

QString outputRefused(const QString& reason)
{
    return QStringLiteral("The sound output could not be opened (%1).").arg(reason);
}

QString outputLost(const QString& reason)
{
    return QStringLiteral("The sound output was lost while saying the recording (%1). The recording is kept: say it "
                          "again once the sound server is back.")
        .arg(reason);
}

QString outputSilent()
{
    return QStringLiteral("The sound output plays nothing (is it suspended or switched off?), so the say was ended. "
                          "The recording is kept.");
}

// How long a recording may have no sound at all before the user is told.
constexpr auto kLongestWithoutSound = std::chrono::milliseconds(1500);

// A look that comes this much later than the one before found a program
// held up (a busy machine, a stopped process): what the loop thread has
// not yet taken in since is no standstill of the sound system, so the
// watch starts again.
constexpr auto kHeldUp = std::chrono::milliseconds(750);

// How long a playback may stand still before its output counts as playing
// nothing.
constexpr auto kLongestStandstill = std::chrono::seconds(2);

} // namespace

PulseSoundDevice::PulseSoundDevice(std::int64_t longestRecording, Connect connect)
    : connection_(connect == Connect::AtOnce),
      longestRecording_(longestRecording),
      heard_([this](HeardSoundRing& ring, std::function<void()> delivered) -> std::unique_ptr<DesktopMonitor> {
          pa_context* context = connection_.readyContext();
          if (!context)
              return nullptr;
          return std::make_unique<MonitorCapture>(context, ring, std::move(delivered));
      })
{
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead_ = ends[0];
        wakeWrite_ = ends[1];
        wakeNotifier_ = std::make_unique<QSocketNotifier>(wakeRead_, QSocketNotifier::Read);
        QObject::connect(wakeNotifier_.get(), &QSocketNotifier::activated, wakeNotifier_.get(), [this] {
            char bytes[64];
            while (::read(wakeRead_, bytes, sizeof bytes) > 0) {
            }
            settle();
        });
    }
    captureWatch_.setInterval(250);
    QObject::connect(&captureWatch_, &QTimer::timeout, [this] { watchCapture(); });
    playbackWatch_.setInterval(250);
    QObject::connect(&playbackWatch_, &QTimer::timeout, [this] { watchPlayback(); });
    Lock lock(connection_);
    connection_.setStateListener([this](PulseConnection::State state) { onConnectionState(state); });
}

PulseSoundDevice::~PulseSoundDevice()
{
    close();
    {
        Lock lock(connection_);
        // Nothing runs any more that could call back into this object.
        connection_.setStateListener(nullptr);
        givenUpCapture_.reset();
        heard_.stopAll();
    }
    wakeNotifier_.reset();
    for (int end : {wakeRead_, wakeWrite_}) {
        if (end >= 0)
            ::close(end);
    }
}

void PulseSoundDevice::setFileName(const QString& path)
{
    fileName_ = path;
}

QString PulseSoundDevice::fileName() const
{
    return fileName_;
}

void PulseSoundDevice::setCaptureFailureListener(FailureListener listener)
{
    listener_ = std::move(listener);
}

void PulseSoundDevice::setPlaybackFailureListener(PlaybackFailureListener listener)
{
    playbackListener_ = std::move(listener);
}

void PulseSoundDevice::setInputSilenceListener(InputSilenceListener listener)
{
    silenceListener_ = std::move(listener);
}

void PulseSoundDevice::startWatchingCapture()
{
    lastCaptured_ = samples_.size();
    capturedSince_ = captureLooked_ = std::chrono::steady_clock::now();
    captureWatch_.start();
}

void PulseSoundDevice::watchCapture()
{
    std::optional<bool> tell;
    {
        Lock lock(connection_);
        const auto now = std::chrono::steady_clock::now();
        const std::int64_t captured = samples_.size();
        if (now - std::exchange(captureLooked_, now) > kHeldUp)
            capturedSince_ = now;
        if (mode_ != PlayerMode::Recording) {
            captureWatch_.stop();
            silenceShown_ = false;
            return;
        }
        if (captured != lastCaptured_) {
            lastCaptured_ = captured;
            capturedSince_ = now;
            if (silenceShown_) {
                silenceShown_ = false;
                tell = false;
            }
        } else if (!silenceToldThisTake_ && now - capturedSince_ >= kLongestWithoutSound) {
            silenceToldThisTake_ = true;
            silenceShown_ = true;
            tell = true;
        }
    }
    if (tell && silenceListener_)
        silenceListener_(*tell);
}

bool PulseSoundDevice::hasOriginal()
{
    Lock lock(connection_);
    const HeardOriginal::Sound original = heard_.original();
    return original && !original->empty();
}

void PulseSoundDevice::setHearOriginal(bool on)
{
    Lock lock(connection_);
    heard_.setEnabled(on);
    if (on)
        connection_.reconnectIfFailed();
}

std::int64_t PulseSoundDevice::readRecording(std::int64_t position, std::int16_t* out, std::int64_t count)
{
    // The store takes one reader beside the sound thread's appending; it is
    // replaced only on this thread (open, close).
    return samples_.read(position, out, count);
}

void PulseSoundDevice::setSentenceEndListener(SentenceEndListener listener)
{
    sentenceEndListener_ = std::move(listener);
    Lock lock(connection_);
    pendingSentenceEnds_.clear();
    HeardOriginal::SentenceEndListener heard;
    if (sentenceEndListener_) {
        heard = [this](std::chrono::steady_clock::time_point heardAt) {
            pendingSentenceEnds_.push_back(heardAt);
            wakeUserInterface();
        };
    }
    heard_.setSentenceEndListener(std::move(heard));
    if (sentenceEndListener_)
        connection_.reconnectIfFailed();
}

bool PulseSoundDevice::hearsDesktop() const
{
    Lock lock(connection_);
    return heard_.listening();
}

std::size_t PulseSoundDevice::originalBytesHeld() const
{
    Lock lock(connection_);
    return heard_.bytesHeld();
}

void PulseSoundDevice::requireOpen()
{
    if (mode_.load() == PlayerMode::NotReady)
        throw DeviceNotOpenError(QStringLiteral("No MCI device open"));
}

// ---- opening and closing ----

void PulseSoundDevice::open()
{
    close();
    SampleStore samples = WavFileReader::read(fileName_); // raises; the device stays closed
    Lock lock(connection_);
    samples_ = std::move(samples);
    samples_.setLongest(longestRecording_);
    position_ = 0;
    lastError_.clear();
    mode_ = PlayerMode::Stopped;
    // A recording is mostly what comes next: have the server at hand.
    connection_.reconnectIfFailed();
}

void PulseSoundDevice::connectToServer()
{
    Lock lock(connection_);
    connection_.reconnectIfFailed();
}

void PulseSoundDevice::close()
{
    settle();
    Lock lock(connection_);
    finishCapture();
    finishPlayback();
    samples_.clear();
    position_ = 0;
    mode_ = PlayerMode::NotReady;
}

void PulseSoundDevice::endStreams(Moment moment)
{
    endCaptureAt(moment);
    finishPlayback();
}

bool PulseSoundDevice::takeFinishing() const
{
    return capture_ && mode_ != PlayerMode::Recording && capture_->hasEnd() && !capture_->reachedEnd()
           && !capture_->failed() && !capture_->full();
}

std::int64_t PulseSoundDevice::takeLength() const
{
    return takeFinishing() ? capture_->end() : samples_.size();
}

bool PulseSoundDevice::takeComplete() const
{
    Lock lock(connection_);
    return !takeFinishing();
}

// ---- recording ----

void PulseSoundDevice::record()
{
    settle();
    requireOpen();
    Lock lock(connection_);
    if (mode_ == PlayerMode::Recording)
        return;
    finishPlayback();
    if (takeFinishing() && position_ == capture_->end()) {
        // Recording again before the end of the take has come: the stream
        // that brings it goes on, and nothing is lost between the two.
        capture_->goOn();
        lastError_.clear();
        mode_ = PlayerMode::Recording;
        startWatchingCapture();
        return;
    }
    finishCapture();
    position_ = std::min(position_, samples_.size());
    samples_.truncate(position_);
    lastError_.clear();
    mode_ = PlayerMode::Recording;
    // A new take (not one continued after a pause) has the sound heard
    // until now as its original.
    if (position_ == 0) {
        heard_.recordingStarts();
        silenceToldThisTake_ = false;
    }
    startCapture();
    startWatchingCapture();
    // Refused at once: the caller sees it in mode() and lastError(); the
    // listener is for what happens later.
    if (mode_ != PlayerMode::Recording)
        pendingCaptureFailure_.clear();
}

void PulseSoundDevice::startCapture()
{
    if (givenUpCapture_ && !givenUpCapture_->failed()) {
        captureWanted_ = true; // started when the server is done with it: streamChanged()
        return;
    }
    if (pa_context* context = connection_.readyContext()) {
        captureWanted_ = false;
        capture_ = std::make_unique<CaptureStream>(
            context, samples_, [this] { streamChanged(); },
            [this] {
                // A say of the take whose end is still coming plays it as
                // it comes.
                if (playback_)
                    playback_->feedMore();
            });
        if (!capture_->failed())
            ++captureStreamsOpened_;
        if (capture_->failed())
            streamChanged(); // refused at once, before it was ours to look at
        return;
    }
    // The server is being reached, or was lost: capture starts once it is
    // there, or fails then.
    captureWanted_ = true;
    connection_.reconnectIfFailed();
    if (connection_.state() == PulseConnection::State::Failed)
        onConnectionState(PulseConnection::State::Failed);
}

void PulseSoundDevice::finishCapture()
{
    captureWanted_ = false;
    if (capture_ && capture_->beingCreated()) {
        // Nothing delivered yet. Only a stream that has ended is replaced
        // here, as startCapture() makes a new one only then.
        givenUpCapture_ = std::move(capture_);
        givenUpCapture_->giveUp();
    }
    if (capture_)
        capture_.reset(); // takes in what the server delivered, then ends the stream
    if (mode_ == PlayerMode::Recording)
        mode_ = PlayerMode::Stopped;
    // A take cut short of the end it awaited ends with what came.
    position_ = std::min(position_, samples_.size());
    if (playback_)
        playback_->endAt(samples_.size());
}

void PulseSoundDevice::endCaptureAt(Moment moment)
{
    if (mode_ != PlayerMode::Recording)
        return; // a take still finishing goes on
    if (capture_ && !capture_->beingCreated() && !capture_->failed() && !capture_->full()) {
        captureWanted_ = false;
        capture_->endAt(capture_->sampleAt(moment));
        position_ = capture_->end();
        mode_ = PlayerMode::Stopped;
        if (capture_->reachedEnd())
            capture_.reset();
        return;
    }
    position_ = samples_.size();
    finishCapture();
}

void PulseSoundDevice::captureFailed(const QString& reason)
{
    lastError_ = reason;
    pendingCaptureFailure_ = reason;
    // A stream that started may hold sound not yet taken into the store.
    const bool anySound = samples_.size() > 0 || (capture_ && capture_->started());
    pendingCaptureLeft_ = anySound ? CaptureLeft::Sound : CaptureLeft::Nothing;
    position_ = samples_.size();
    mode_ = PlayerMode::Stopped;
}

// ---- playing ----

void PulseSoundDevice::play()
{
    // Asked for this play alone, whatever comes of it.
    const SayParts parts = std::exchange(nextParts_, SayParts::Both);
    settle();
    requireOpen();
    if (mode_ == PlayerMode::Playing)
        return;
    if (mode_ == PlayerMode::Paused) {
        resume();
        return;
    }
    Lock lock(connection_);
    endCaptureAt(std::chrono::steady_clock::now());
    lastError_.clear();
    if (position_ >= takeLength())
        position_ = 0;
    if (takeLength() == 0)
        return;
    playingParts_ = parts;
    mode_ = PlayerMode::Playing;
    startPlayback();
    startWatchingPlayback();
}

void PulseSoundDevice::startWatchingPlayback()
{
    lastPlayed_ = -1;
    playedSince_ = playbackLooked_ = std::chrono::steady_clock::now();
    playbackWatch_.start();
}

void PulseSoundDevice::watchPlayback()
{
    {
        Lock lock(connection_);
        const auto now = std::chrono::steady_clock::now();
        if (now - std::exchange(playbackLooked_, now) > kHeldUp)
            playedSince_ = now;
        if (mode_ != PlayerMode::Playing) {
            if (mode_ != PlayerMode::Paused)
                playbackWatch_.stop();
            playedSince_ = now; // a pause is no standstill
            return;
        }
        if (!playback_) {
            playedSince_ = now; // the server is being reached: that fails on its own
            return;
        }
        const std::int64_t played = playback_->readIndex();
        if (played != lastPlayed_) {
            lastPlayed_ = played;
            playedSince_ = now;
            return;
        }
        if (now - playedSince_ < kLongestStandstill)
            return;
        playbackWatch_.stop();
        playbackFailed(outputSilent());
    }
    settle();
}

void PulseSoundDevice::playbackFailed(const QString& reason)
{
    if (playback_)
        position_ = playback_->position();
    playback_.reset();
    playWanted_ = false;
    lastError_ = reason;
    pendingPlaybackFailure_ = reason;
    mode_ = PlayerMode::Stopped;
    heard_.playbackEnds();
}

void PulseSoundDevice::startPlayback()
{
    if (pa_context* context = connection_.readyContext()) {
        playWanted_ = false;
        // A say from the start plays the original first, when there is one
        // and the take alone is not asked for; the original alone ends where
        // the take would begin, without the silence before it.
        const bool originalOnly = playingParts_ == SayParts::OriginalOnly;
        const PlaybackStream::Prelude original =
            position_ == 0 && playingParts_ != SayParts::TakeOnly ? heard_.original() : nullptr;
        playback_ = std::make_unique<PlaybackStream>(
            context, samples_, position_, originalOnly ? position_ : takeLength(), [this] { streamChanged(); },
            original, originalOnly ? 0 : recording::samplesIn(HeardOriginal::kGapMs));
        heard_.playbackStarts();
        if (playback_->failed())
            streamChanged();
        return;
    }
    playWanted_ = true;
    connection_.reconnectIfFailed();
    if (connection_.state() == PulseConnection::State::Failed)
        onConnectionState(PulseConnection::State::Failed);
}

void PulseSoundDevice::finishPlayback()
{
    playWanted_ = false;
    if (playback_) {
        position_ = playback_->position();
        playback_.reset();
        heard_.playbackEnds();
    }
    if (mode_ == PlayerMode::Playing || mode_ == PlayerMode::Paused)
        mode_ = PlayerMode::Stopped;
}

void PulseSoundDevice::pause()
{
    settle();
    requireOpen();
    if (mode_ == PlayerMode::Paused) {
        resume();
        return;
    }
    Lock lock(connection_);
    if (mode_ != PlayerMode::Playing)
        return;
    if (playback_) {
        playback_->pause();
    } else {
        // Not started yet (the server is being reached): start it on resume.
        playWanted_ = false;
    }
    mode_ = PlayerMode::Paused;
}

void PulseSoundDevice::resume()
{
    settle();
    requireOpen();
    if (mode_ != PlayerMode::Paused) {
        play();
        return;
    }
    Lock lock(connection_);
    mode_ = PlayerMode::Playing;
    if (playback_)
        playback_->resume();
    else
        startPlayback();
    startWatchingPlayback();
}

// ---- everything else ----

void PulseSoundDevice::stop()
{
    stopAt(std::chrono::steady_clock::now());
}

void PulseSoundDevice::stopAt(Moment moment)
{
    settle();
    requireOpen();
    Lock lock(connection_);
    endStreams(moment);
}

void PulseSoundDevice::seek(std::int64_t position)
{
    settle();
    requireOpen();
    Lock lock(connection_);
    endStreams(std::chrono::steady_clock::now());
    position_ = std::clamp<std::int64_t>(position, 0, takeLength());
}

void PulseSoundDevice::save()
{
    settle();
    requireOpen();
    if (fileName_.isEmpty())
        return;
    std::int64_t count = 0;
    {
        Lock lock(connection_);
        // What has been delivered up to now belongs in the file; capture
        // goes on appending behind it meanwhile (and the end of a take that
        // is still finishing is not in it: wait for takeComplete() first).
        if (capture_)
            capture_->takeDelivered();
        count = samples_.size();
    }
    const QString error = WavFileWriter::write(fileName_, samples_, count);
    Lock lock(connection_);
    lastError_ = error;
    if (!error.isEmpty())
        throw SaveError(error);
}

PlayerMode PulseSoundDevice::mode()
{
    return mode_.load();
}

QString PulseSoundDevice::lastError() const
{
    Lock lock(connection_);
    return lastError_;
}

std::int64_t PulseSoundDevice::recordingLength() const
{
    return samples_.size();
}

std::size_t PulseSoundDevice::recordingBytesHeld() const
{
    Lock lock(connection_);
    return samples_.bytesHeld();
}

// ---- what the loop thread tells ----

void PulseSoundDevice::onConnectionState(PulseConnection::State state)
{
    if (state == PulseConnection::State::Ready) {
        heard_.connectionReady();
        if (captureWanted_)
            startCapture();
        if (playWanted_)
            startPlayback();
        return;
    }
    if (state != PulseConnection::State::Failed)
        return;
    // Streams on the lost connection fail on their own; what waited for it
    // fails here.
    const QString reason = connection_.failure();
    if (captureWanted_) {
        captureWanted_ = false;
        captureFailed(inputRefused(reason));
    }
    if (playWanted_) {
        playWanted_ = false;
        lastError_ = outputRefused(reason);
        pendingPlaybackFailure_ = lastError_;
        mode_ = PlayerMode::Stopped;
    }
    streamChanged();
}

void PulseSoundDevice::streamChanged()
{
    // The stream given up is done with: the capture that waited for it
    // starts (when the connection failed instead, onConnectionState() says).
    if (captureWanted_ && mode_ == PlayerMode::Recording && givenUpCapture_ && givenUpCapture_->failed()
        && connection_.readyContext())
        startCapture();
    if (capture_ && mode_ == PlayerMode::Recording) {
        if (capture_->failed())
            captureFailed(capture_->started() ? inputLost(capture_->failure()) : inputRefused(capture_->failure()));
        else if (capture_->full())
            captureFailed(recordingFull());
    } else if (capture_ && capture_->hasEnd() && capture_->failed() && !capture_->reachedEnd()) {
        // Lost before the end of the take came: the take ends with what
        // came, and the user hears why it is short; during a say, the say's
        // own loss tells it.
        lastError_ = inputLost(capture_->failure());
        if (mode_ != PlayerMode::Playing && mode_ != PlayerMode::Paused && pendingPlaybackFailure_.isEmpty()) {
            pendingCaptureFailure_ = lastError_;
            pendingCaptureLeft_ = CaptureLeft::Sound;
        }
        position_ = std::min(position_, samples_.size());
        if (playback_)
            playback_->endAt(samples_.size());
    }
    if (playback_ && (mode_ == PlayerMode::Playing || mode_ == PlayerMode::Paused)) {
        if (playback_->ended()) {
            position_ = playback_->position();
            mode_ = PlayerMode::Stopped;
            heard_.playbackEnds();
        } else if (playback_->failed()) {
            position_ = playback_->position();
            lastError_ = playback_->started() ? outputLost(playback_->failure()) : outputRefused(playback_->failure());
            pendingPlaybackFailure_ = lastError_;
            mode_ = PlayerMode::Stopped;
            heard_.playbackEnds();
        }
    }
    wakeUserInterface();
}

void PulseSoundDevice::wakeUserInterface()
{
    if (!settlePosted_ && wakeWrite_ >= 0) {
        settlePosted_ = true;
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write(wakeWrite_, &byte, 1);
    }
}

void PulseSoundDevice::settle()
{
    QString failure;
    QString playbackFailure;
    CaptureLeft left = CaptureLeft::Nothing;
    std::vector<std::chrono::steady_clock::time_point> sentenceEnds;
    {
        Lock lock(connection_);
        settlePosted_ = false;
        if (capture_ && (capture_->failed() || capture_->full() || capture_->reachedEnd()))
            capture_.reset();
        if (givenUpCapture_ && givenUpCapture_->failed())
            givenUpCapture_.reset();
        if (playback_ && (playback_->ended() || playback_->failed()))
            playback_.reset();
        failure.swap(pendingCaptureFailure_);
        playbackFailure.swap(pendingPlaybackFailure_);
        left = pendingCaptureLeft_;
        sentenceEnds.swap(pendingSentenceEnds_);
    }
    if (!failure.isEmpty() && listener_)
        listener_(failure, left);
    if (!playbackFailure.isEmpty() && playbackListener_)
        playbackListener_(playbackFailure);
    for (const auto heardAt : sentenceEnds) {
        if (sentenceEndListener_)
            sentenceEndListener_(heardAt);
    }
}

} // namespace corvantis
