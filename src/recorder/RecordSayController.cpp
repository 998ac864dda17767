#include "recorder/RecordSayController.h"

#include "command/Commands.h"
#include "command/ErrorReporter.h"
#include "recorder/RecorderView.h"
#include "recorder/RecordingTemplate.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QThread>

namespace corvantis {

namespace {

class RecordRefusedError : public std::runtime_error {
public:
    explicit RecordRefusedError(const QString& reason)
        : std::runtime_error((reason.isEmpty() ? QStringLiteral(
                                  "No sound input could be opened: is a sound server (PipeWire or PulseAudio) "
                                  "running?\n(Unknown error code)")
                                               : reason)
                                 .toStdString())
    {
    }
};

} // namespace

RecordSayController::RecordSayController(const Commands& commands, SoundDevice& device, ActivityDisplay& display,
                                         RecorderView& view, ErrorReporter& reporter, QObject* parent)
    : QObject(parent),
      device_(device),
      display_(display),
      view_(view),
      reporter_(reporter),
      enterCommand_(commands.enter),
      recordCommand_(commands.record),
      sayCommand_(commands.say),
      hearOriginalAgainCommand_(commands.hearOriginalAgain),
      hearTakeAgainCommand_(commands.hearTakeAgain),
      noOriginalText_(commands.noOriginal),
      stopCommand_(commands.stop),
      pauseCommand_(commands.pause),
      pauseEntryCommand_(commands.pauseEntry),
      saveAsCommand_(commands.saveAs),
      quickSaveCommand_(commands.quickSave),
      refreshEntriesCommand_(commands.refreshEntries),
      sayDelayTimer_(QStringLiteral("TmSay"), 600, this),
      sayEndTimer_(QStringLiteral("TmControlSaying"), 50, this),
      delayedPlayTimer_(QStringLiteral("TmDelayPlayer"), 50, this),
      wheelRecordTimer_(QStringLiteral("tmDeltaMinus"), 50, this),
      wheelSayTimer_(QStringLiteral("TmDeltaPlus"), 50, this),
      pauseMonitorTimer_(QStringLiteral("tmMonitor"), 100, this)
{
    enterCommand_.setHandler([this] { recordOrSay(); });
    recordCommand_.setHandler([this] { record(); });
    sayCommand_.setHandler([this] { say(SoundDevice::SayParts::Both); });
    hearOriginalAgainCommand_.setHandler([this] { sayOriginalAlone(); });
    hearTakeAgainCommand_.setHandler([this] { say(SoundDevice::SayParts::TakeOnly); });
    // A part alone can be said whenever the whole can.
    const auto followSay = [this] {
        hearOriginalAgainCommand_.setEnabled(sayCommand_.isEnabled());
        hearTakeAgainCommand_.setEnabled(sayCommand_.isEnabled());
    };
    followSay();
    connect(&sayCommand_, &Command::changed, this, followSay);
    stopCommand_.setHandler([this] { stop(); });
    pauseCommand_.setHandler([this] { togglePause(); });
    pauseEntryCommand_.setHandler([this] { togglePause(); });

    const auto tick = [this](ToolkitTimer& timer, void (RecordSayController::*handler)()) {
        timer.setTick([this, handler] { runReportingErrors(reporter_, [this, handler] { (this->*handler)(); }); });
    };
    tick(sayDelayTimer_, &RecordSayController::onSayDelayElapsed);
    tick(sayEndTimer_, &RecordSayController::onSayEndCheck);
    tick(delayedPlayTimer_, &RecordSayController::onDelayedPlayDue);
    tick(wheelRecordTimer_, &RecordSayController::onWheelRecordDue);
    tick(wheelSayTimer_, &RecordSayController::onWheelSayDue);
    tick(pauseMonitorTimer_, &RecordSayController::onPauseMonitorTick);
    takeCompleteCheck_.setInterval(5);
    connect(&takeCompleteCheck_, &QTimer::timeout, this, &RecordSayController::onTakeCompleteCheck);

    // A say that the sound system refused, lost or left silent has ended
    // (the window turns black at the next look); the take stays. Told once
    // the device step that noticed it has returned.
    device_.setPlaybackFailureListener([this](const QString& reason) {
        QMetaObject::invokeMethod(
            this, [this, reason] { reporter_.report(reason); }, Qt::QueuedConnection);
    });

    // A recording that gets no sound at all (a muted, suspended or dead
    // input) goes on, with a hint that stops nothing.
    device_.setInputSilenceListener(
        [this](bool nothingArrives) { view_.showNoSoundHint(nothingArrives && activityIs(Activity::Recording)); });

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
    if (isBusy(device_.mode()))
        return;
    becomeIdleWithoutTake();
}

void RecordSayController::becomeIdleWithoutTake()
{
    sayDelayTimer_.disable();
    sayEndTimer_.disable();
    delayedPlayTimer_.disable();
    device_.close();
    // As at start: nothing to say, save or pause.
    sayCommand_.setEnabled(false);
    saveAsCommand_.setEnabled(false);
    pauseCommand_.setEnabled(false);
    pauseEntryCommand_.setEnabled(false);
    quickSaveCommand_.setEnabled(false);
    display_.setActivity(Activity::Idle);
    display_.hidePauseIndicator();
    view_.focusRecordButton();
}

void RecordSayController::handlePendingMessages()
{
    // Each pending gesture handled here may reach this point again, one
    // level deeper on the stack. A flood of gestures (thousands of record/say
    // messages from another program) would nest without end and overflow the
    // stack; past a few levels the pending events wait for the outer levels
    // instead, which handle them in order once the inner handler returns.
    if (pendingMessageLevels_ >= kMostPendingMessageLevels)
        return;
    ++pendingMessageLevels_;
    const auto leave = qScopeGuard([this] { --pendingMessageLevels_; });
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool RecordSayController::activityIs(Activity activity) const
{
    return display_.activity() == activity;
}

void RecordSayController::startRecording()
{
    device_.record();
    // The device does not raise when the sound system refuses to record;
    // a red window that records nothing would be a lie, so say why.
    if (device_.mode() != PlayerMode::Recording)
        throw RecordRefusedError(device_.lastError());
}

void RecordSayController::recordOrSay()
{
    if (activityIs(Activity::Recording))
        sayCommand_.execute();
    else
        recordCommand_.execute();
}

void RecordSayController::record()
{
    ++gesturesBegun_;
    display_.hidePauseIndicator();
    handlePendingMessages();
    sayCommand_.setEnabled(true);
    saveAsCommand_.setEnabled(true);
    pauseCommand_.setEnabled(true);
    pauseEntryCommand_.setEnabled(true);
    quickSaveCommand_.setEnabled(true);
    display_.setActivity(Activity::Recording);
    view_.focusSayButton();
    handlePendingMessages();
    // A gesture handled just now came after this one and wins: a stop
    // leaves the recorder idle; a say lets this recording start and then
    // follows it, as two quick presses of Enter mean.
    if (activityIs(Activity::Idle))
        return;
    const bool sayFollows = activityIs(Activity::Saying);
    if (!sayFollows)
        sayRecordingEnds_.reset();
    saveWaitingTake();
    ignoringErrors([this] { device_.stop(); });
    ignoringErrors([this] { device_.close(); });
    if (sayFollows)
        sayDelayTimer_.enable(); // runs on when it runs already
    else
        sayDelayTimer_.disable();
    sayEndTimer_.disable();
    delayedPlayTimer_.disable();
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

void RecordSayController::sayOriginalAlone()
{
    // Silence would leave the learner guessing why nothing plays.
    if (!device_.hasOriginal())
        throw std::runtime_error(noOriginalText_.caption().toStdString());
    say(SoundDevice::SayParts::OriginalOnly);
}

void RecordSayController::say(SoundDevice::SayParts parts)
{
    const SoundDevice::Moment asked = std::chrono::steady_clock::now();
    ++gesturesBegun_;
    sayParts_ = parts;
    display_.hidePauseIndicator();
    view_.focusRecordButton();
    display_.setActivity(Activity::Saying);
    handlePendingMessages();
    // A record handled just now came after this say and wins.
    if (activityIs(Activity::Recording))
        return;
    pauseCommand_.setEnabled(true);
    pauseEntryCommand_.setEnabled(true);
    // A handler that ran just now may have turned the window black: the
    // playback that was running has ended, or a stop came in.
    if (device_.mode() != PlayerMode::Playing && !activityIs(Activity::Idle)
        && std::exchange(sayWithoutDelay_, false)) {
        sayRecordingEnds_ = asked;
        onSayDelayElapsed();
    } else if (device_.mode() != PlayerMode::Playing && !activityIs(Activity::Idle)) {
        sayDelayTimer_.restart();
        sayRecordingEnds_ = asked + std::chrono::milliseconds(sayDelayTimer_.interval());
    } else {
        onSayDelayElapsed();
    }
}

void RecordSayController::onSayDelayElapsed()
{
    sayDelayTimer_.disable();
    display_.setActivity(Activity::Saying);
    handlePendingMessages();
    // A record handled just now wins over the say; a stop does not: the say
    // then plays what the stop saved.
    if (activityIs(Activity::Recording))
        return;
    saveWaitingTake();
    // The recording ends where the say asked it to, even when this comes
    // late (a busy machine): the sound up to there is still on its way, and
    // the playback follows it in.
    const SoundDevice::Moment end = sayRecordingEnds_.value_or(std::chrono::steady_clock::now());
    sayRecordingEnds_.reset();
    const SoundDevice::SayParts parts = std::exchange(sayParts_, SoundDevice::SayParts::Both);
    ignoringErrors([this, end] { device_.stopAt(end); });
    ignoringErrors([this] { device_.seek(0); });
    delayedPlayTimer_.disable();
    try {
        display_.setActivity(Activity::Saying);
        sayEndTimer_.restart();
        playSayParts(parts);
    } catch (const std::exception&) {
        // No device open (a stop or a save closed it): open the file as last
        // saved, a moment from now.
        delayedPlayParts_ = parts;
        delayedPlayTimer_.enable();
    }
}

void RecordSayController::playSayParts(SoundDevice::SayParts parts)
{
    device_.setSayParts(parts);
    device_.play();
}

void RecordSayController::onDelayedPlayDue()
{
    delayedPlayTimer_.disable();
    saveWaitingTake();
    const SoundDevice::SayParts parts = std::exchange(delayedPlayParts_, SoundDevice::SayParts::Both);
    ignoringErrors([this] { device_.open(); });
    ignoringErrors([this, parts] { playSayParts(parts); });
}

void RecordSayController::onSayEndCheck()
{
    if (delayedPlayTimer_.isRunning() || isBusy(device_.mode()))
        return;
    sayEndTimer_.disable();
    // A recording that has just begun keeps its colour: the say it follows
    // is over all the same.
    if (!activityIs(Activity::Recording))
        display_.setActivity(Activity::Idle);
}

void RecordSayController::stop()
{
    if (stopListener_)
        stopListener_();
    sayEndTimer_.disable();
    display_.setActivity(Activity::Idle);
    display_.hidePauseIndicator();
    pauseCommand_.setEnabled(false);
    pauseEntryCommand_.setEnabled(false);
    handlePendingMessages();
    // A record or say handled just now came after the stop and wins; it has
    // dealt with the device itself.
    if (!activityIs(Activity::Idle))
        return;
    saveTakeWhenComplete();
}

void RecordSayController::saveTakeWhenComplete()
{
    // A recording ends with the sound of this moment, which may still be on
    // its way from the sound system.
    if (device_.mode() == PlayerMode::Recording)
        ignoringErrors([this] { device_.stop(); });
    if (device_.takeComplete()) {
        stopSaveAndClose(device_);
        return;
    }
    takeSaveWaiting_ = true;
    takeSaveWaitingFor_.start();
    takeCompleteCheck_.start();
}

void RecordSayController::onTakeCompleteCheck()
{
    // A sound system that stops delivering (frozen) would keep the take
    // from its file for good: after a few seconds it is saved as it is.
    constexpr qint64 kLongestWaitMs = 3000;
    if (takeSaveWaiting_ && !device_.takeComplete() && !takeSaveWaitingFor_.hasExpired(kLongestWaitMs))
        return;
    saveWaitingTake();
}

void RecordSayController::saveWaitingTake()
{
    takeCompleteCheck_.stop();
    if (!std::exchange(takeSaveWaiting_, false))
        return;
    runReportingErrors(reporter_, [this] { stopSaveAndClose(device_); });
}

bool RecordSayController::hasTake() const
{
    return sayCommand_.isEnabled();
}

RecordSayController::TakeAside RecordSayController::putTakeAside(const QString& path)
{
    if (!hasTake() || path.isEmpty())
        return TakeAside::NoTake;
    saveWaitingTake();
    QFile::remove(path);
    if (device_.mode() == PlayerMode::NotReady) {
        // A stopped take lives in the scratch recording.
        return QFile::copy(scratchRecording_, path) ? TakeAside::Kept : TakeAside::Failed;
    }
    // A take that has been said is still in the device: written whole.
    const QString current = device_.fileName();
    bool written = true;
    try {
        device_.setFileName(path);
        device_.save();
    } catch (const std::exception&) {
        written = false;
    }
    device_.setFileName(current);
    return written ? TakeAside::Kept : TakeAside::Failed;
}

void RecordSayController::sayNow()
{
    sayWithoutDelay_ = true;
    const auto reset = qScopeGuard([this] { sayWithoutDelay_ = false; });
    sayCommand_.execute();
}

void RecordSayController::dropTakeBringingBack(const QString& path)
{
    sayDelayTimer_.disable();
    sayEndTimer_.disable();
    delayedPlayTimer_.disable();
    saveWaitingTake();
    ignoringErrors([this] { device_.stop(); });
    ignoringErrors([this] { device_.close(); });
    const bool kept = !path.isEmpty() && QFile::exists(path);
    if (!kept) {
        becomeIdleWithoutTake();
        return;
    }
    // The take put aside becomes the take again, in the scratch recording
    // and in the device, as a stop leaves it. Should it not move back, it
    // stays where it is, and the error says where.
    QFile::remove(scratchRecording_);
    if (!QFile::rename(path, scratchRecording_)) {
        becomeIdleWithoutTake();
        throw std::runtime_error(
            QStringLiteral("The previous take could not be brought back; it is kept in %1").arg(path).toStdString());
    }
    pauseCommand_.setEnabled(false);
    pauseEntryCommand_.setEnabled(false);
    display_.setActivity(Activity::Idle);
    display_.hidePauseIndicator();
    view_.focusRecordButton();
    device_.setFileName(scratchRecording_);
    ignoringErrors([this] { device_.open(); });
}

void RecordSayController::togglePause()
{
    pauseMonitorTimer_.setInterval(20);
    pauseMonitorTimer_.restart();
    if (device_.mode() == PlayerMode::Playing)
        device_.pause();
    else if (device_.mode() == PlayerMode::Paused)
        device_.resume();
    else if (device_.mode() == PlayerMode::Recording)
        device_.stop();
    else if (device_.mode() == PlayerMode::Stopped && activityIs(Activity::Recording))
        startRecording();
}

void RecordSayController::onPauseMonitorTick()
{
    pauseMonitorTimer_.setInterval(100);
    if (device_.mode() == PlayerMode::Paused
        || (device_.mode() == PlayerMode::Stopped && activityIs(Activity::Recording)))
        display_.showPauseIndicator();
    else
        display_.hidePauseIndicator();
    const bool active =
        isBusy(device_.mode()) || (device_.mode() == PlayerMode::Stopped && activityIs(Activity::Recording));
    pauseCommand_.setEnabled(active);
    stopCommand_.setEnabled(pauseCommand_.isEnabled());
    pauseEntryCommand_.setEnabled(pauseCommand_.isEnabled());
}

bool RecordSayController::handleKeyPress(const QKeyEvent& event)
{
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    switch (event.key()) {
    case Qt::Key_Space:
        return true;
    case Qt::Key_Plus:
        if (keypad && view_.sayButtonEnabled())
            sayCommand_.execute();
        return false;
    case Qt::Key_Minus:
        if (keypad)
            recordCommand_.execute();
        return false;
    default:
        return false;
    }
}

void RecordSayController::handleWheel(int delta)
{
    if (delta < 0)
        wheelSayTimer_.enable();
    else
        wheelRecordTimer_.enable();
}

void RecordSayController::onWheelRecordDue()
{
    wheelRecordTimer_.disable();
    if (activityIs(Activity::Recording)) {
        // A black flash marks the fresh start.
        display_.setActivity(Activity::Idle);
        handlePendingMessages();
        QThread::msleep(40);
    }
    recordCommand_.execute();
}

void RecordSayController::onWheelSayDue()
{
    wheelSayTimer_.disable();
    if (activityIs(Activity::Saying)) {
        display_.setActivity(Activity::Idle);
        handlePendingMessages();
        QThread::msleep(40);
    }
    sayCommand_.execute();
}

void RecordSayController::onColouredAreaPressed(Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return;
    stopCommand_.execute();
    refreshEntriesCommand_.execute();
}

void RecordSayController::toggleRecordSay()
{
    enterCommand_.execute();
}

} // namespace corvantis
