#include "cooperation/PlayersFollowRecorder.h"

#include "cooperation/MprisBus.h"

namespace corvantis {

namespace {

const QString kPlaying = QStringLiteral("Playing");
const QString kPaused = QStringLiteral("Paused");

// How often an idle window whose device is still busy is looked at again.
constexpr int kSettleCheckMs = 5;

} // namespace

PlayersFollowRecorder::PlayersFollowRecorder(MprisBus& bus, std::function<bool()> pauseWanted,
                                             std::function<bool()> deviceBusy, QObject* parent)
    : QObject(parent),
      bus_(bus),
      pauseWanted_(std::move(pauseWanted)),
      deviceBusy_(std::move(deviceBusy))
{
    deviceSettles_.setSingleShot(true);
    deviceSettles_.setInterval(kSettleCheckMs);
    connect(&deviceSettles_, &QTimer::timeout, this, [this] { playPausedPlayersWhenIdle(); });
}

void PlayersFollowRecorder::activityChanged(Activity activity)
{
    activity_ = activity;
    ++change_;
    deviceSettles_.stop();
    // A say pauses them too: after a recording they are paused already, and
    // a say again (of the same take) must be heard as well.
    if ((activity == Activity::Recording || activity == Activity::Saying) && pauseWanted_())
        pausePlayingPlayers();
    else if (activity == Activity::Idle)
        playPausedPlayersWhenIdle();
}

void PlayersFollowRecorder::pausePlayingPlayers()
{
    bus_.listPlayers([this](const QStringList& players) {
        for (const QString& player : players) {
            bus_.readStatus(player, [this](const QString& uniqueName, const QString& status) {
                // A recorder that is idle again by the time the player
                // answers has no use for the pause.
                if (activity_ == Activity::Idle || status != kPlaying || paused_.contains(uniqueName))
                    return;
                paused_.insert(uniqueName);
                bus_.send(uniqueName, QStringLiteral("Pause"), [this, uniqueName](bool taken) {
                    if (!taken)
                        paused_.remove(uniqueName);
                });
            });
        }
    });
}

void PlayersFollowRecorder::playPausedPlayersWhenIdle()
{
    if (paused_.isEmpty() || activity_ != Activity::Idle)
        return;
    if (deviceBusy_()) {
        deviceSettles_.start();
        return;
    }
    const std::uint64_t askedAt = change_;
    for (const QString& player : std::as_const(paused_)) {
        bus_.readStatus(player, [this, player, askedAt](const QString&, const QString& status) {
            // A recording that began meanwhile keeps the player paused; the
            // next idle recorder asks again.
            if (askedAt != change_)
                return;
            paused_.remove(player);
            if (status == kPaused)
                bus_.send(player, QStringLiteral("Play"));
        });
    }
}

} // namespace corvantis
