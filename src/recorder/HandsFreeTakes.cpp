#include "recorder/HandsFreeTakes.h"

#include "command/ErrorReporter.h"
#include "recorder/ActivityDisplay.h"
#include "recorder/RecordSayController.h"
#include "sound/contract/SoundDevice.h"
#include "voice/TakeEndFinder.h"
#include "voice/WebRtcVoiceDetector.h"

#include <QFile>

namespace corvantis {

HandsFreeTakes::HandsFreeTakes(RecordSayController& controller, SoundDevice& device, ActivityDisplay& display,
                               ErrorReporter& reporter, QObject* parent)
    : QObject(parent),
      reporter_(reporter),
      controller_(controller),
      device_(device),
      display_(display)
{
    lookTimer_.setInterval(kLookEveryMs);
    connect(&lookTimer_, &QTimer::timeout, this, &HandsFreeTakes::look);
}

HandsFreeTakes::~HandsFreeTakes() = default;

void HandsFreeTakes::setOn(bool on)
{
    on_ = on;
    looping_ = true;
    // A take under way goes on as a take of the learner's.
    if (!on_ && watching())
        finish(false);
}

void HandsFreeTakes::learnerStopped()
{
    looping_ = false;
    gesturesAtStop_ = controller_.gesturesBegun();
}

void HandsFreeTakes::playersStopped()
{
    if (!on_ || watching())
        return;
    // A record or say of the learner's since they stopped starts the loop
    // again.
    if (!looping_ && controller_.gesturesBegun() == gesturesAtStop_)
        return;
    looping_ = true;
    // Only an idle recorder starts a take: a recording, a say or a paused
    // one is the learner's.
    if (display_.activity() != Activity::Idle)
        return;
    const PlayerMode mode = device_.mode();
    if (mode == PlayerMode::Recording || mode == PlayerMode::Playing || mode == PlayerMode::Paused)
        return;
    // The take there is waits aside until the new one has speech; one that
    // cannot be put aside is not replaced.
    const RecordSayController::TakeAside aside = controller_.putTakeAside(keptTake_);
    if (aside == RecordSayController::TakeAside::Failed)
        return;
    tookAside_ = aside == RecordSayController::TakeAside::Kept;
    detector_ = std::make_unique<WebRtcVoiceDetector>();
    finder_ = std::make_unique<TakeEndFinder>(*detector_);
    read_ = 0;
    buffer_.resize(static_cast<std::size_t>(VoiceDetector::kSampleRate / 10));
    try {
        controller_.toggleRecordSay();
    } catch (...) {
        // Refused: the take before comes back.
        finish(true);
        throw;
    }
    gesturesAtStart_ = controller_.gesturesBegun();
    if (display_.activity() != Activity::Recording) {
        // Refused at once: the recorder is idle with no take.
        finish(true);
        return;
    }
    since_.start();
    lookTimer_.start();
}

void HandsFreeTakes::look()
{
    runReportingErrors(reporter_, [this] { followTake(); });
}

void HandsFreeTakes::followTake()
{
    if (!watching()) {
        lookTimer_.stop();
        return;
    }
    // The learner has recorded or said since: the take is theirs.
    if (controller_.gesturesBegun() != gesturesAtStart_) {
        finish(false);
        return;
    }
    const bool nothingSaid = finder_->state() == TakeEndFinder::State::Waiting;
    if (display_.activity() != Activity::Recording || device_.mode() != PlayerMode::Recording) {
        // Stopped or paused by the learner, or refused by the sound system.
        // A stop before anything was said brings the take before back; a
        // pause leaves the take to the learner.
        const bool stopped = display_.activity() == Activity::Idle;
        finish(stopped && nothingSaid);
        return;
    }
    for (;;) {
        const std::int64_t got =
            device_.readRecording(read_, buffer_.data(), static_cast<std::int64_t>(buffer_.size()));
        if (got <= 0)
            break;
        read_ += got;
        finder_->feed(buffer_.data(), got);
        if (finder_->state() != TakeEndFinder::State::Waiting && finder_->state() != TakeEndFinder::State::Speaking)
            break;
    }
    const TakeEndFinder::State state = finder_->state();
    if (state == TakeEndFinder::State::Ended) {
        finish(false);
        controller_.sayNow();
    } else if (state == TakeEndFinder::State::NoSpeech
               || (state == TakeEndFinder::State::Waiting && since_.hasExpired(kLongestWaitMs + 2000))) {
        finish(true);
    }
}

void HandsFreeTakes::finish(bool bringBack)
{
    lookTimer_.stop();
    finder_.reset();
    detector_.reset();
    if (bringBack)
        controller_.dropTakeBringingBack(tookAside_ ? keptTake_ : QString());
    else if (tookAside_)
        QFile::remove(keptTake_);
    tookAside_ = false;
}

} // namespace corvantis
