#include "cooperation/PlayersStopAtSentenceEnd.h"

#include "cooperation/MprisBus.h"

#include <QVariant>

#include <algorithm>

namespace corvantis {

PlayersStopAtSentenceEnd::PlayersStopAtSentenceEnd(MprisBus& bus, std::function<void(const QString&)> paused,
                                                   QObject* parent)
    : QObject(parent),
      bus_(bus),
      paused_(std::move(paused))
{
}

void PlayersStopAtSentenceEnd::sentenceEnded(Clock::time_point heardAt)
{
    bus_.listPlayers([this, heardAt](const QStringList& players) {
        for (const QString& player : players) {
            bus_.readStatus(player, [this, heardAt](const QString& uniqueName, const QString& status) {
                if (status == QStringLiteral("Playing") && !pausing_.contains(uniqueName))
                    pause(uniqueName, heardAt);
            });
        }
    });
}

void PlayersStopAtSentenceEnd::pause(const QString& uniqueName, Clock::time_point heardAt)
{
    pausing_.insert(uniqueName);
    bus_.send(uniqueName, QStringLiteral("Pause"), [this, uniqueName, heardAt](bool taken) {
        pausing_.remove(uniqueName);
        if (!taken)
            return;
        // The player has stopped now: what it played since the end is
        // the start of the next sentence.
        const auto overshoot = std::clamp(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - heardAt),
                                          std::chrono::microseconds(0), std::chrono::microseconds(kLongestSeekBack));
        if (paused_)
            paused_(uniqueName);
        // The answer comes some time after the player stopped (later still
        // on a busy machine), so the measured overshoot only errs long: aim
        // a little into the quiet after the sentence rather than at its last
        // sample, so that the error replays silence, not the sentence's end.
        const auto stepBack = overshoot - std::chrono::microseconds(kAimIntoQuiet);
        bus_.readProperty(uniqueName, QStringLiteral("CanSeek"), [this, uniqueName, stepBack](const QVariant& can) {
            if (can.toBool() && stepBack.count() > 0)
                bus_.seek(uniqueName, -static_cast<qint64>(stepBack.count()));
        });
    });
}

} // namespace corvantis
