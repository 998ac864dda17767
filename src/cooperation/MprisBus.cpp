#include "cooperation/MprisBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QThread>

namespace corvantis {

namespace {

const QString kPlayerPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// A player that has not answered by then is taken as gone.
constexpr int kAnswerTimeoutMs = 5000;

} // namespace

MprisBus::MprisBus(QObject* parent) : QObject(parent), state_(std::make_shared<std::atomic<int>>(0))
{
    // Without an address there is no session bus to use: asking for one
    // would have the bus library start a bus of its own, which outlives us.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        state_->store(-1);
        return;
    }
    // Connecting waits for the bus's answer; a bus that is slow to answer
    // must not hold up the window, so the connection is made aside. The
    // thread ends by itself and is deleted once it has.
    QThread* connecting =
        QThread::create([state = state_] { state->store(QDBusConnection::sessionBus().isConnected() ? 1 : -1); });
    connect(connecting, &QThread::finished, connecting, &QObject::deleteLater);
    connecting->start();
}

MprisBus::~MprisBus() = default;

bool MprisBus::connected() const
{
    return state_->load() == 1;
}

void MprisBus::call(const QDBusMessage& message, std::function<void(const QDBusMessage& reply)> answer)
{
    if (!connected())
        return;
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message, kAnswerTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, answer = std::move(answer)] {
        watcher->deleteLater();
        if (answer)
            answer(watcher->reply());
    });
}

void MprisBus::listPlayers(std::function<void(const QStringList& names)> answer)
{
    const QDBusMessage message =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    call(message, [answer = std::move(answer)](const QDBusMessage& reply) {
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        QStringList players;
        for (const QString& name : reply.arguments().constFirst().toStringList()) {
            if (name.startsWith(kPlayerPrefix))
                players.append(name);
        }
        answer(players);
    });
}

void MprisBus::readStatus(const QString& player,
                          std::function<void(const QString& uniqueName, const QString& status)> answer)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        player, kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    message << kPlayerInterface << QStringLiteral("PlaybackStatus");
    call(message, [player, answer = std::move(answer)](const QDBusMessage& reply) {
        QString status;
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            status = qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toString();
        // The answer comes from the player's own connection: its unique name
        // tells two names of one player apart from two players.
        answer(reply.service().isEmpty() ? player : reply.service(), status);
    });
}

void MprisBus::readProperty(const QString& player, const QString& property,
                            std::function<void(const QVariant& value)> answer)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        player, kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    message << kPlayerInterface << property;
    call(message, [answer = std::move(answer)](const QDBusMessage& reply) {
        QVariant value;
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            value = qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant();
        answer(value);
    });
}

void MprisBus::seek(const QString& player, qint64 offsetMicroseconds, std::function<void(bool taken)> answer)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(player, kObjectPath, kPlayerInterface, QStringLiteral("Seek"));
    message << offsetMicroseconds;
    call(message, [answer = std::move(answer)](const QDBusMessage& reply) {
        if (answer)
            answer(reply.type() == QDBusMessage::ReplyMessage);
    });
}

void MprisBus::send(const QString& player, const QString& method, std::function<void(bool taken)> answer)
{
    const QDBusMessage message = QDBusMessage::createMethodCall(player, kObjectPath, kPlayerInterface, method);
    call(message, [answer = std::move(answer)](const QDBusMessage& reply) {
        if (answer)
            answer(reply.type() == QDBusMessage::ReplyMessage);
    });
}

} // namespace corvantis
