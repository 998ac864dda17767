#pragma once

#include "recorder/ActivityDisplay.h"
#include "recorder/ToolkitTimer.h"
#include "sound/SoundDevice.h"

#include <QObject>
#include <QString>

class QKeyEvent;

namespace corvantis {

class Command;
class CommandTable;
class ErrorReporter;
class RecorderView;

// Turns the learner's gestures (Enter, the buttons, the wheel, the keypad,
// a click on the coloured area, message 1024) into record, say, pause and
// stop on the sound device. It keeps no state variable of its own: the state
// is the activity colour, the device's mode and the running timers.
//
// At some fixed points the handlers let pending events run (another key, a
// timer tick, a window message) and then go on with the state they find.
class RecordSayController : public QObject {
    Q_OBJECT
public:
    RecordSayController(CommandTable& commands, SoundDevice& device, ActivityDisplay& display, RecorderView& view,
                        ErrorReporter& reporter, QObject* parent = nullptr);

    // The file that each recording is made in; empty until it is known.
    void setScratchRecording(const QString& path) { scratchRecording_ = path; }

    // Handlers of the window's events.
    // Returns true when the key is to be discarded.
    bool FormKeyDown(const QKeyEvent& event);
    void FormMouseWheel(int delta);
    void PnRecordMouseDown(Qt::MouseButton button);
    void WMUser();

    // The timers, by name, for those who watch the recorder's state.
    ToolkitTimer& TmSay() { return tmSay_; }
    ToolkitTimer& TmControlSaying() { return tmControlSaying_; }
    ToolkitTimer& TmDelayPlayer() { return tmDelayPlayer_; }
    ToolkitTimer& tmDeltaMinus() { return tmDeltaMinus_; }
    ToolkitTimer& TmDeltaPlus() { return tmDeltaPlus_; }
    ToolkitTimer& tmMonitor() { return tmMonitor_; }

private:
    void Enter1Execute();
    void Record1Execute();
    void Say1Execute();
    void Stop1Execute();
    void Pause1Execute();
    void TmSayTimer();
    void TmDelayPlayerTimer();
    void TmControlSayingTimer();
    void tmMonitorTimer();
    void tmDeltaMinusTimer();
    void TmDeltaPlusTimer();

    // record(), and the sound system's refusal reported as an error.
    void startRecording();
    // After a recording that could not be made: idle, device closed, and
    // the commands that need a take disabled as at start.
    void becomeIdleWithoutTake();
    // The same for a refusal heard later, unless the device is in use again.
    void dropRefusedRecording();
    void handlePendingMessages();
    bool activityIs(const QColor& colour) const;

    SoundDevice& device_;
    ActivityDisplay& display_;
    RecorderView& view_;
    ErrorReporter& reporter_;
    QString scratchRecording_;
    // Counts the records and says begun, so that a refusal heard late
    // knows whether the learner has moved on since.
    quint64 gesturesBegun_ = 0;

    Command& enter1_;
    Command& record1_;
    Command& say1_;
    Command& stop1_;
    Command& pause1_;
    Command& pause000_;
    Command& save1_;
    Command& save0_;
    Command& enables1_;

    ToolkitTimer tmSay_;
    ToolkitTimer tmControlSaying_;
    ToolkitTimer tmDelayPlayer_;
    ToolkitTimer tmDeltaMinus_;
    ToolkitTimer tmDeltaPlus_;
    ToolkitTimer tmMonitor_;
};

} // namespace corvantis
