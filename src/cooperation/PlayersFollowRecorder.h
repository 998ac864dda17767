#pragma once

#include "recorder/Activity.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>

namespace corvantis {

class MprisBus;

// Media players follow the recorder: when a recording or a say starts,
// every player that plays is paused (never toggled: a toggle would start what the user
// had paused), and the players paused so are played again once the
// recorder is idle, each only while it is still paused (one the user has
// stopped, closed or started meanwhile is left alone). A new recording
// before the recorder is idle keeps them paused. Nothing here waits for a
// player: the answers come through the event loop.
class PlayersFollowRecorder : public QObject {
    Q_OBJECT
public:
    // pauseWanted: whether a recording pauses players now (the option).
    // deviceBusy: whether the sound device still records or plays, or a say
    // is on its way to it; the recorder is idle when it shows idle and its
    // device is not busy.
    PlayersFollowRecorder(MprisBus& bus, std::function<bool()> pauseWanted, std::function<bool()> deviceBusy,
                          QObject* parent = nullptr);

    // The recorder's own activity, as the recorder keeps it.
    using Activity = corvantis::Activity;
    // The recorder's activity has changed: a recording or a say pauses the
    // players, idle plays them again.
    void activityChanged(Activity activity);

    // A player paused by someone else for the recorder (at a sentence's
    // end): it plays again with the others once the recorder is idle after
    // a recording.
    void adoptPaused(const QString& uniqueName) { paused_.insert(uniqueName); }

    // The unique bus names of the players paused for the recordings since
    // the recorder was last idle.
    const QSet<QString>& pausedPlayers() const { return paused_; }

private:
    void pausePlayingPlayers();
    void playPausedPlayersWhenIdle();

    MprisBus& bus_;
    std::function<bool()> pauseWanted_;
    std::function<bool()> deviceBusy_;
    Activity activity_ = Activity::Idle;
    // Counts the changes of activity, so that an answer tells whether the
    // activity it was asked in still holds.
    std::uint64_t change_ = 0;
    QSet<QString> paused_;
    // The window shows idle an instant before the device has stopped; this
    // looks again until it has, or the activity changes.
    QTimer deviceSettles_;
};

} // namespace corvantis
