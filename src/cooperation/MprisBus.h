#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QDBusMessage;

namespace corvantis {

// The media players on the session bus, reached through their MPRIS
// interface (org.mpris.MediaPlayer2.Player). Every call is asynchronous:
// a request returns at once and its answer, if any, comes later through
// the event loop, so that a player that hangs or a slow bus never holds the
// caller up. The connection to the bus is made in a thread of its own;
// until it stands, and when there is no bus at all, requests are dropped
// without an answer.
class MprisBus : public QObject {
    Q_OBJECT
public:
    explicit MprisBus(QObject* parent = nullptr);
    ~MprisBus() override;

    // The names on the bus that belong to MPRIS players
    // ("org.mpris.MediaPlayer2.*").
    void listPlayers(std::function<void(const QStringList& names)> answer);

    // The player's PlaybackStatus ("Playing", "Paused", "Stopped"), and the
    // player's unique connection name, which stays its own while it runs;
    // an empty status when the player did not answer.
    void readStatus(const QString& player,
                    std::function<void(const QString& uniqueName, const QString& status)> answer);

    // A property of the player's Player interface ("CanSeek", "Position");
    // an invalid value when the player did not answer.
    void readProperty(const QString& player, const QString& property,
                      std::function<void(const QVariant& value)> answer);

    // Moves the player's position by offset microseconds (Seek; negative:
    // back); the answer says whether the player took it.
    void seek(const QString& player, qint64 offsetMicroseconds, std::function<void(bool taken)> answer = {});

    // Sends the method ("Pause", "Play") of the Player interface; the answer
    // says whether the player took it.
    void send(const QString& player, const QString& method, std::function<void(bool taken)> answer = {});

private:
    bool connected() const;
    void call(const QDBusMessage& message, std::function<void(const QDBusMessage& reply)> answer);

    // Set by the connecting thread: 0 while it runs, 1 connected, -1 no bus.
    std::shared_ptr<std::atomic<int>> state_;
};

} // namespace corvantis
