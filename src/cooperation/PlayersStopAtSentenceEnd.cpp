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
        bus_.readProperty(uniqueName, QStringLiteral("CanSeek"), [this, uniqueName, overshoot](const QVariant& can) {
            if (can.toBool() && overshoot.count() > 0)
                bus_.seek(uniqueName, -static_cast<qint64>(overshoot.count()));
        });
    });
}

} // namespace corvantis
