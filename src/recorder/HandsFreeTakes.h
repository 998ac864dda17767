#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace corvantis {

class ActivityDisplay;
class ErrorReporter;
class RecordSayController;
class SoundDevice;
class TakeEndFinder;
class VoiceDetector;

// Hands free: when a sentence's end has stopped the players, a take starts
// by itself, and it ends by itself once the learner has spoken and then been
// quiet (TakeEndFinder over the recorded sound, looked at every 20 ms); the
// say follows as after Enter, and the players play on after it.
//
// A take in which nothing is said within 8 s is dropped, and the take before
// it, put aside when the recording began, comes back: a take the learner
// could still save is never lost to one that started by itself. The same
// when the learner stops before saying anything, or the recording is
// refused. Every key and click acts as it always does: a record or say of
// the learner's ends the watch. Stop (End, a click on the coloured area)
// also stops the loop: no take starts by itself until the learner records
// or says again.
class HandsFreeTakes : public QObject {
    Q_OBJECT
public:
    HandsFreeTakes(RecordSayController& controller, SoundDevice& device, ActivityDisplay& display,
                   ErrorReporter& reporter, QObject* parent = nullptr);
    ~HandsFreeTakes() override;

    // Where the take before a hands-free one waits (beside the scratch
    // recording).
    void setKeptTake(const QString& path) { keptTake_ = path; }
    void setOn(bool on);
    bool isOn() const { return on_; }

    // A sentence's end has stopped the players.
    void playersStopped();
    // The learner stopped.
    void learnerStopped();

    // Whether a take started by itself is being followed now.
    bool watching() const { return finder_ != nullptr; }

    // A take that goes past this with nothing delivered from the sound
    // system (an input that is dead) is dropped all the same.
    static constexpr int kLongestWaitMs = 8000;
    static constexpr int kLookEveryMs = 20;

private:
    void look();
    void followTake();
    void finish(bool keepAside);

    ErrorReporter& reporter_;
    RecordSayController& controller_;
    SoundDevice& device_;
    ActivityDisplay& display_;
    QString keptTake_;
    bool on_ = false;
    // Stopped by the learner; the gestures counted then.
    bool looping_ = true;
    quint64 gesturesAtStop_ = 0;

    // The take followed now.
    std::unique_ptr<VoiceDetector> detector_;
    std::unique_ptr<TakeEndFinder> finder_;
    quint64 gesturesAtStart_ = 0;
    bool tookAside_ = false;
    std::int64_t read_ = 0;
    std::vector<std::int16_t> buffer_;
    QElapsedTimer since_;
    QTimer lookTimer_;
};

} // namespace corvantis
