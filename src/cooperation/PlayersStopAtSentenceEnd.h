#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>

namespace corvantis {

class MprisBus;

// The players stop at the end of each sentence: told that a sentence ended
// (the moment it came out of the output), every player that plays is sent
// Pause (never a toggle, which would start a player the user had paused),
// and one that can seek is moved back by the time from that end to the
// pause taking effect, so that it plays on from the next sentence's
// beginning rather than from a scrap of it. Nothing here waits for a
// player: the answers come through the event loop.
class PlayersStopAtSentenceEnd : public QObject {
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;

    // paused: told the unique bus name of each player this has paused.
    PlayersStopAtSentenceEnd(MprisBus& bus, std::function<void(const QString& uniqueName)> paused,
                             QObject* parent = nullptr);

    void sentenceEnded(Clock::time_point heardAt);

    // The longest step back: a pause that took longer than this (a stalled
    // machine) is not made up for by a jump into an earlier sentence.
    static constexpr std::chrono::milliseconds kLongestSeekBack{1500};
    // Where the step back aims: this far after the sentence's end, inside
    // the quiet that ended it (a sentence ends only after 250 ms of quiet).
    static constexpr std::chrono::milliseconds kAimIntoQuiet{50};

private:
    void pause(const QString& uniqueName, Clock::time_point heardAt);

    MprisBus& bus_;
    std::function<void(const QString&)> paused_;
    // Players with a Pause on its way: a second end meanwhile sends none.
    QSet<QString> pausing_;
};

} // namespace corvantis
