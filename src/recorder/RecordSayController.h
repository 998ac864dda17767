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
    bool handleKeyPress(const QKeyEvent& event);
    void handleWheel(int delta);
    void onColouredAreaPressed(Qt::MouseButton button);
    void toggleRecordSay();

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
    void say();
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
    void handlePendingMessages();
    bool activityIs(const QColor& colour) const;

    SoundDevice& device_;
    ActivityDisplay& display_;
    RecorderView& view_;
    ErrorReporter& reporter_;
    QString scratchRecording_;

    Command& enterCommand_;
    Command& recordCommand_;
    Command& sayCommand_;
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
