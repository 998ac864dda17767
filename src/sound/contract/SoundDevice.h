#pragma once

#include "sound/contract/PlayerMode.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace corvantis {

// The error that the sound device raises: "No MCI device open" when an
// operation needs an open device and none is, or the reason why Open failed.
class DeviceNotOpenError : public std::runtime_error {
public:
    explicit DeviceNotOpenError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// The error that save() raises when the recording could not be written to
// FileName. The recording stays in the device, so that it can still be
// played and saved again once the cause is gone.
class SaveError : public std::runtime_error {
public:
    explicit SaveError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// The recorder's one sound device, opened on one WAV file (FileName): it
// records into that recording, plays it and saves it back to the file.
// Every operation is called on the user-interface thread.
//
// Operations that need an open device raise DeviceNotOpenError("No MCI device
// open") when none is open, before doing anything. Apart from that and from
// open() and a failed save(), nothing raises: a failure of the sound system
// is remembered in lastError() and the device stays in the mode that it
// reports.
//
// Capture and playback may go on, and fail, while the caller is elsewhere:
// a recording that the sound system refuses or loses ends in mode Stopped
// on its own, keeping what it captured, and the capture-failure listener
// hears why.
class SoundDevice {
public:
    virtual ~SoundDevice() = default;

    virtual void setFileName(const QString& path) = 0;
    virtual QString fileName() const = 0;

    // Closes an open device, then opens FileName as the current recording:
    // position at the start, mode Stopped. Raises with the reason on failure.
    virtual void open() = 0;
    // Releases the device; sound not saved is discarded; never raises.
    virtual void close() = 0;
    // Starts capturing at the current position and returns at once. A
    // refusal of the sound system leaves the mode Stopped.
    virtual void record() = 0;
    // Ends recording or playing; after a recording the position stays at its
    // end so that a further record() continues it.
    virtual void stop() = 0;
    // A moment on the steady clock: when a key was pressed, or when the
    // take is to end.
    using Moment = std::chrono::steady_clock::time_point;
    // As stop(), but a recording ends with the sound captured at the moment
    // (a moment past, or one a little ahead), however late the call comes.
    // Sound up to that moment may still be on its way from the sound system:
    // it goes on arriving into the take after the call has returned, the
    // mode is Stopped meanwhile, and takeComplete() tells when all is in.
    virtual void stopAt(Moment /*moment*/) { stop(); }
    // False while the end of the take stopped last is still on its way.
    virtual bool takeComplete() const { return true; }
    // Playing: pauses. Paused: resumes. Otherwise nothing.
    virtual void pause() = 0;
    // Continues a paused playback where it stopped; otherwise plays.
    virtual void resume() = 0;
    // Moves the position, in samples from the start.
    virtual void seek(std::int64_t position) = 0;
    // Plays from the position to the end, rewinding first when the position
    // is at the end; returns at once.
    virtual void play() = 0;
    // Writes the whole recording to FileName as a WAV file, replacing it.
    // Raises SaveError naming the file and the reason when it cannot.
    virtual void save() = 0;
    // The present mode; NotReady when no device is open. Never blocks.
    virtual PlayerMode mode() = 0;

    // The sound system's text for the last failure, empty when none.
    virtual QString lastError() const = 0;

    // What a recording that failed leaves behind: nothing at all (the sound
    // system refused it before any sound came), or the sound captured up to
    // the failure.
    enum class CaptureLeft { Nothing, Sound };
    // Called on the user-interface thread when a recording could not start
    // or was cut short by the sound system, with the reason for the user.
    using FailureListener = std::function<void(const QString& reason, CaptureLeft left)>;
    virtual void setCaptureFailureListener(FailureListener listener) = 0;

    // Called on the user-interface thread when a playback that play()
    // started could not start, was lost (the sound server went away) or
    // played nothing for seconds (an output that is suspended), with the
    // reason for the user. The playback has ended then (mode Stopped); the
    // recording is kept.
    using PlaybackFailureListener = std::function<void(const QString& reason)>;
    virtual void setPlaybackFailureListener(PlaybackFailureListener /*listener*/) {}

    // Called on the user-interface thread when a recording has had no sound
    // at all from the input for 1.5 s (true: a muted, suspended or dead
    // source delivers nothing, where a quiet one delivers silence), once a
    // recording, and when sound comes after that (false). Recording goes on.
    using InputSilenceListener = std::function<void(bool nothingArrives)>;
    virtual void setInputSilenceListener(InputSilenceListener /*listener*/) {}

    // Whether a say from the start plays the original first: the last
    // utterance the desktop played before the recording began, then a short
    // silence, then the take. Only the take is recorded, saved and counted
    // in positions. A device that cannot hear the desktop ignores it.
    virtual void setHearOriginal(bool /*on*/) {}
    // What the next play() from the start plays: the original, the silence
    // and the take (as always), the original alone, or the take alone. It
    // holds for that one playback (through its pauses); the play after it
    // is a whole say again. The original alone is nothing when there is
    // no original.
    enum class SayParts { Both, OriginalOnly, TakeOnly };
    virtual void setSayParts(SayParts /*parts*/) {}
    // Whether a say from the start would play an original before the take.
    virtual bool hasOriginal() { return false; }

    // While a listener is set, the desktop's sound is listened to for the
    // ends of sentences, and the listener is called on the user-interface
    // thread with the moment (steady clock) each end came out of the
    // output. An empty listener stops listening. A device that cannot hear
    // the desktop ignores it.
    using SentenceEndListener = std::function<void(std::chrono::steady_clock::time_point heardAt)>;
    virtual void setSentenceEndListener(SentenceEndListener /*listener*/) {}

    // Copies up to count samples of the recording from position on into out,
    // as far as they have been captured; returns how many. Safe while the
    // device records (what is being appended is not yet counted), for those
    // who follow a take as it is made. A device that keeps no samples it can
    // lend returns 0.
    virtual std::int64_t readRecording(std::int64_t /*position*/, std::int16_t* /*out*/, std::int64_t /*count*/)
    {
        return 0;
    }

    // Reaches the sound system ahead of the first recording, for a device
    // that waits until it is asked; nothing for one that needs no asking.
    virtual void connectToServer() {}
};

// Stop, save, close: how a take reaches its file. Failures of the device are
// dropped, except a failed save: that raises SaveError and leaves the
// device open, the take in it, so that it can still be played and saved.
void stopSaveAndClose(SoundDevice& device);

} // namespace corvantis
