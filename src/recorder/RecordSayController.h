#pragma once

#include "recorder/ActivityDisplay.h"
#include "recorder/ToolkitTimer.h"
#include "sound/contract/SoundDevice.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class QKeyEvent;

namespace corvantis {

class Command;
struct Commands;
class ErrorReporter;
class RecorderView;

// Turns the learner's gestures (Enter, the buttons, the wheel, the keypad,
// a click on the coloured area, message 1024) into record, say, pause and
// stop on the sound device. It keeps no state variable of its own: the state
// is the display's activity, the device's mode and the running timers.
//
// At some fixed points the handlers let pending events run (another key, a
// timer tick, a window message) and then go on with the state they find.
class RecordSayController : public QObject {
    Q_OBJECT
public:
    RecordSayController(const Commands& commands, SoundDevice& device, ActivityDisplay& display, RecorderView& view,
                        ErrorReporter& reporter, QObject* parent = nullptr);

    // The file that each recording is made in; empty until it is known.
    void setScratchRecording(const QString& path) { scratchRecording_ = path; }

    // Handlers of the window's events.
    // Returns true when the key is to be discarded.
    bool handleKeyPress(const QKeyEvent& event);
    void handleWheel(int delta);
    void onColouredAreaPressed(Qt::MouseButton button);
    void toggleRecordSay();

    // For a take that starts and ends by itself (hands free).
    // How many records and says have begun: a change tells that the learner
    // (or anyone) has begun one since.
    quint64 gesturesBegun() const { return gesturesBegun_; }
    // Whether there is a take that could be said or saved.
    bool hasTake() const;
    // Puts the take there is aside in the file at path before a recording
    // replaces it: NoTake when there is none, Failed when it could not be
    // written (then no recording may replace it).
    enum class TakeAside { NoTake, Kept, Failed };
    TakeAside putTakeAside(const QString& path);
    // Ends the recording with the sound captured now and says it, as Enter
    // does but without the say's delay: the quiet after the last word is
    // in the take already.
    void sayNow();
    // Drops the recording under way (nothing was said in it) and brings back
    // the take put aside in path, or, when there is none, becomes idle with
    // no take. The recorder is idle afterwards.
    void dropTakeBringingBack(const QString& path);
    // Told when the learner stops (Stop: End, a click on the coloured area).
    void setStopListener(std::function<void()> listener) { stopListener_ = std::move(listener); }

    // Whether a say has been asked for and has not begun to play: its delay
    // runs, or it waits a moment to open the device. The window may show
    // idle meanwhile (a stop in the delay), but the say still follows.
    bool sayPending() const { return sayDelayTimer_.isRunning() || delayedPlayTimer_.isRunning(); }

    // The timers, by name, for those who watch the recorder's state.
    ToolkitTimer& sayDelayTimer() { return sayDelayTimer_; }
    ToolkitTimer& sayEndTimer() { return sayEndTimer_; }
    ToolkitTimer& delayedPlayTimer() { return delayedPlayTimer_; }
    ToolkitTimer& wheelRecordTimer() { return wheelRecordTimer_; }
    ToolkitTimer& wheelSayTimer() { return wheelSayTimer_; }
    ToolkitTimer& pauseMonitorTimer() { return pauseMonitorTimer_; }

private:
    void recordOrSay();
    void record();
    // A say of the parts asked for; the window's "Say" says both.
    void say(SoundDevice::SayParts parts);
    // A say of the original alone, told plainly when there is none.
    void sayOriginalAlone();
    // device_.play(), for the parts the say asked for.
    void playSayParts(SoundDevice::SayParts parts);
    void stop();
    void togglePause();
    void onSayDelayElapsed();
    void onDelayedPlayDue();
    void onSayEndCheck();
    void onPauseMonitorTick();
    void onWheelRecordDue();
    void onWheelSayDue();

    // record(), and the sound system's refusal reported as an error.
    void startRecording();
    // After a recording that could not be made: idle, device closed, and
    // the commands that need a take disabled as at start.
    void becomeIdleWithoutTake();
    // The same for a refusal heard later, unless the device is in use again.
    void dropRefusedRecording();
    void handlePendingMessages();
    bool activityIs(Activity activity) const;
    // A stop's save waits for the end of the take, which may still be on
    // its way from the sound system; the window does not.
    void saveTakeWhenComplete();
    // Saves the take that waits for its end now (with what has come when
    // it has not all come), before anything else touches the device.
    void saveWaitingTake();
    void onTakeCompleteCheck();

    SoundDevice& device_;
    ActivityDisplay& display_;
    RecorderView& view_;
    ErrorReporter& reporter_;
    QString scratchRecording_;
    // Counts the records and says begun, so that a refusal heard late
    // knows whether the learner has moved on since.
    quint64 gesturesBegun_ = 0;
    // How deep handlePendingMessages() is nested in itself now, and the
    // most it may be: enough for any sequence of keys and clicks a learner
    // makes, far from what overflows the stack.
    static constexpr int kMostPendingMessageLevels = 16;
    int pendingMessageLevels_ = 0;
    // The next say ends the recording at its key, without the delay.
    bool sayWithoutDelay_ = false;
    // What the say under way plays, from its key to its playback (through
    // its delay, or its wait for the device).
    SoundDevice::SayParts sayParts_ = SoundDevice::SayParts::Both;
    SoundDevice::SayParts delayedPlayParts_ = SoundDevice::SayParts::Both;
    std::function<void()> stopListener_;
    // Where the recording that a say follows ends: the say's delay after
    // its key, however late the timer comes.
    std::optional<SoundDevice::Moment> sayRecordingEnds_;
    // A stop waits for the end of its take before saving it: looked at
    // every few milliseconds, for a few seconds at most.
    bool takeSaveWaiting_ = false;
    QTimer takeCompleteCheck_;
    QElapsedTimer takeSaveWaitingFor_;

    Command& enterCommand_;
    Command& recordCommand_;
    Command& sayCommand_;
    Command& hearOriginalAgainCommand_;
    Command& hearTakeAgainCommand_;
    Command& noOriginalText_;
    Command& stopCommand_;
    Command& pauseCommand_;
    Command& pauseEntryCommand_;
    Command& saveAsCommand_;
    Command& quickSaveCommand_;
    Command& refreshEntriesCommand_;

    ToolkitTimer sayDelayTimer_;
    ToolkitTimer sayEndTimer_;
    ToolkitTimer delayedPlayTimer_;
    ToolkitTimer wheelRecordTimer_;
    ToolkitTimer wheelSayTimer_;
    ToolkitTimer pauseMonitorTimer_;
};

} // namespace corvantis
