#include "recorder/RecordSayController.h"

#include "command/CommandTable.h"
#include "command/ErrorReporter.h"
#include "recorder/ActivityColour.h"
#include "recorder/RecorderView.h"
#include "recorder/RecordingTemplate.h"
#include "sound/DeviceSteps.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QThread>

namespace corvantis {

namespace {

class ERecordRefused : public std::runtime_error {
public:
    explicit ERecordRefused(const QString& reason)
        : std::runtime_error((reason.isEmpty() ? QStringLiteral(
                                  "No sound input could be opened: is a sound server (PipeWire or PulseAudio) "
                                  "running?\n(Unknown error code)")
                                               : reason)
                                 .toStdString())
    {
    }
};

} // namespace

RecordSayController::RecordSayController(CommandTable& commands, SoundDevice& device, ActivityDisplay& display,
                                         RecorderView& view, ErrorReporter& reporter, QObject* parent)
    : QObject(parent),
      device_(device),
      display_(display),
      view_(view),
      reporter_(reporter),
      enter1_(commands["Enter1"]),
      record1_(commands["Record1"]),
      say1_(commands["Say1"]),
      stop1_(commands["Stop1"]),
      pause1_(commands["Pause1"]),
      pause000_(commands["Pause000"]),
      save1_(commands["Save1"]),
      save0_(commands["Save0"]),
      enables1_(commands["Enables1"]),
      tmSay_(QStringLiteral("TmSay"), 600, this),
      tmControlSaying_(QStringLiteral("TmControlSaying"), 50, this),
      tmDelayPlayer_(QStringLiteral("TmDelayPlayer"), 50, this),
      tmDeltaMinus_(QStringLiteral("tmDeltaMinus"), 50, this),
      tmDeltaPlus_(QStringLiteral("TmDeltaPlus"), 50, this),
      tmMonitor_(QStringLiteral("tmMonitor"), 100, this)
{
    enter1_.setHandler([this] { Enter1Execute(); });
    record1_.setHandler([this] { Record1Execute(); });
    say1_.setHandler([this] { Say1Execute(); });
    stop1_.setHandler([this] { Stop1Execute(); });
    pause1_.setHandler([this] { Pause1Execute(); });
    pause000_.setHandler([this] { Pause1Execute(); });

    const auto tick = [this](ToolkitTimer& timer, void (RecordSayController::*handler)()) {
        timer.setTick([this, handler] { runReportingErrors(reporter_, [this, handler] { (this->*handler)(); }); });
    };
    tick(tmSay_, &RecordSayController::TmSayTimer);
    tick(tmControlSaying_, &RecordSayController::TmControlSayingTimer);
    tick(tmDelayPlayer_, &RecordSayController::TmDelayPlayerTimer);
    tick(tmDeltaMinus_, &RecordSayController::tmDeltaMinusTimer);
    tick(tmDeltaPlus_, &RecordSayController::TmDeltaPlusTimer);
    tick(tmMonitor_, &RecordSayController::tmMonitorTimer);

    // A recording that the sound system refuses or loses after record()
    // returned: the window is red, so the user must hear why nothing is
    // recorded. A refusal that left no sound at all leaves no take either;
    // the recorder turns idle once the handler that is running (the
    // listener may be called from inside a device step) has finished.
    device_.setCaptureFailureListener([this](const QString& reason, SoundDevice::CaptureLeft left) {
        reporter_.report(reason);
        if (left != SoundDevice::CaptureLeft::Nothing)
            return;
        const quint64 gesture = gesturesBegun_;
        QMetaObject::invokeMethod(
            this,
            [this, gesture] {
                // A record or say begun since is the learner's newer wish.
                if (gesture == gesturesBegun_)
                    runReportingErrors(reporter_, [this] { dropRefusedRecording(); });
            },
            Qt::QueuedConnection);
    });
}

void RecordSayController::dropRefusedRecording()
{
    // A device in use again (the learner paused and continued) is not the
    // refused recording any more.
    const PlayerMode mode = device_.mode();
    if (mode == PlayerMode::Recording || mode == PlayerMode::Playing || mode == PlayerMode::Paused)
        return;
    becomeIdleWithoutTake();
}

void RecordSayController::becomeIdleWithoutTake()
{
    tmSay_.disable();
    tmControlSaying_.disable();
    tmDelayPlayer_.disable();
    device_.close();
    // As at start: nothing to say, save or pause.
    say1_.setEnabled(false);
    save1_.setEnabled(false);
    pause1_.setEnabled(false);
    pause000_.setEnabled(false);
    save0_.setEnabled(false);
    display_.setActivityColour(clBlack);
    display_.followActivityColour();
    view_.focusRecordButton();
}

void RecordSayController::handlePendingMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool RecordSayController::activityIs(const QColor& colour) const
{
    return display_.activityColour() == colour;
}

void RecordSayController::startRecording()
{
    device_.record();
    // The device does not raise when the sound system refuses to record;
    // a red window that records nothing would be a lie, so say why.
    if (device_.mode() != PlayerMode::Recording)
        throw ERecordRefused(device_.lastError());
}

void RecordSayController::Enter1Execute()
{
    if (activityIs(clRed))
        say1_.execute();
    else
        record1_.execute();
}

void RecordSayController::Record1Execute()
{
    ++gesturesBegun_;
    display_.followActivityColour();
    handlePendingMessages();
    say1_.setEnabled(true);
    save1_.setEnabled(true);
    pause1_.setEnabled(true);
    pause000_.setEnabled(true);
    save0_.setEnabled(true);
    display_.setActivityColour(clRed);
    view_.focusSayButton();
    handlePendingMessages();
    // A gesture handled just now came after this one and wins: a stop
    // leaves the recorder idle; a say lets this recording start and then
    // follows it, as two quick presses of Enter mean.
    if (activityIs(clBlack))
        return;
    const bool sayFollows = activityIs(clGreen);
    ignoringErrors([this] { device_.stop(); });
    ignoringErrors([this] { device_.close(); });
    if (sayFollows)
        tmSay_.enable(); // runs on when it runs already
    else
        tmSay_.disable();
    tmControlSaying_.disable();
    tmDelayPlayer_.disable();
    // The previous take is gone from here on. When the new recording cannot
    // be made, the error is shown and the recorder is idle with no take: a
    // red window would claim a recording, and a save would write nothing.
    try {
        writeRecordingTemplate(scratchRecording_);
        device_.setFileName(scratchRecording_);
        device_.open();
        startRecording();
    } catch (...) {
        becomeIdleWithoutTake();
        throw;
    }
}

void RecordSayController::Say1Execute()
{
    ++gesturesBegun_;
    display_.followActivityColour();
    view_.focusRecordButton();
    display_.setActivityColour(clGreen);
    handlePendingMessages();
    // A record handled just now came after this say and wins.
    if (activityIs(clRed))
        return;
    pause1_.setEnabled(true);
    pause000_.setEnabled(true);
    // A handler that ran just now may have turned the window black: the
    // playback that was running has ended, or a stop came in.
    if (device_.mode() != PlayerMode::Playing && !activityIs(clBlack))
        tmSay_.restart();
    else
        TmSayTimer();
}

void RecordSayController::TmSayTimer()
{
    tmSay_.disable();
    display_.setActivityColour(clGreen);
    handlePendingMessages();
    // A record handled just now wins over the say; a stop does not: the say
    // then plays what the stop saved.
    if (activityIs(clRed))
        return;
    ignoringErrors([this] { device_.stop(); });
    ignoringErrors([this] { device_.seek(0); });
    tmDelayPlayer_.disable();
    try {
        display_.setActivityColour(clGreen);
        tmControlSaying_.restart();
        device_.play();
    } catch (const std::exception&) {
        // No device open (a stop or a save closed it): open the file as last
        // saved, a moment from now.
        tmDelayPlayer_.enable();
    }
}

void RecordSayController::TmDelayPlayerTimer()
{
    tmDelayPlayer_.disable();
    ignoringErrors([this] { device_.open(); });
    ignoringErrors([this] { device_.play(); });
}

void RecordSayController::TmControlSayingTimer()
{
    if (tmDelayPlayer_.isRunning() || device_.mode() == PlayerMode::Playing || device_.mode() == PlayerMode::Paused
        || device_.mode() == PlayerMode::Recording)
        return;
    tmControlSaying_.disable();
    // A recording that has just begun keeps its colour: the say it follows
    // is over all the same.
    if (!activityIs(clRed))
        display_.setActivityColour(clBlack);
}

void RecordSayController::Stop1Execute()
{
    tmControlSaying_.disable();
    display_.setActivityColour(clBlack);
    display_.followActivityColour();
    pause1_.setEnabled(false);
    pause000_.setEnabled(false);
    handlePendingMessages();
    // A record or say handled just now came after the stop and wins; it has
    // dealt with the device itself.
    if (!activityIs(clBlack))
        return;
    stopSaveAndClose(device_);
}

void RecordSayController::Pause1Execute()
{
    tmMonitor_.setInterval(20);
    tmMonitor_.restart();
    if (device_.mode() == PlayerMode::Playing)
        device_.pause();
    else if (device_.mode() == PlayerMode::Paused)
        device_.resume();
    else if (device_.mode() == PlayerMode::Recording)
        device_.stop();
    else if (device_.mode() == PlayerMode::Stopped && activityIs(clRed))
        startRecording();
}

void RecordSayController::tmMonitorTimer()
{
    tmMonitor_.setInterval(100);
    if (device_.mode() == PlayerMode::Paused || (device_.mode() == PlayerMode::Stopped && activityIs(clRed)))
        display_.showPauseIndicator();
    else
        display_.followActivityColour();
    const bool active = device_.mode() == PlayerMode::Playing
                        || (device_.mode() == PlayerMode::Stopped && activityIs(clRed))
                        || device_.mode() == PlayerMode::Paused || device_.mode() == PlayerMode::Recording;
    pause1_.setEnabled(active);
    stop1_.setEnabled(pause1_.isEnabled());
    pause000_.setEnabled(pause1_.isEnabled());
}

bool RecordSayController::FormKeyDown(const QKeyEvent& event)
{
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    switch (event.key()) {
    case Qt::Key_Space:
        return true;
    case Qt::Key_Plus:
        if (keypad && view_.sayButtonEnabled())
            say1_.execute();
        return false;
    case Qt::Key_Minus:
        if (keypad)
            record1_.execute();
        return false;
    default:
        return false;
    }
}

void RecordSayController::FormMouseWheel(int delta)
{
    if (delta < 0)
        tmDeltaPlus_.enable();
    else
        tmDeltaMinus_.enable();
}

void RecordSayController::tmDeltaMinusTimer()
{
    tmDeltaMinus_.disable();
    if (activityIs(clRed)) {
        // A black flash marks the fresh start.
        display_.setActivityColour(clBlack);
        handlePendingMessages();
        QThread::msleep(40);
    }
    record1_.execute();
}

void RecordSayController::TmDeltaPlusTimer()
{
    tmDeltaPlus_.disable();
    if (activityIs(clGreen)) {
        display_.setActivityColour(clBlack);
        handlePendingMessages();
        QThread::msleep(40);
    }
    say1_.execute();
}

void RecordSayController::PnRecordMouseDown(Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return;
    stop1_.execute();
    enables1_.execute();
}

void RecordSayController::WMUser()
{
    enter1_.execute();
}

} // namespace corvantis
