#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTest>

namespace corvantis::test {

// A real media player (mpv with its MPRIS plugin) playing a long tone into
// the private desktop's speaker, seen from outside over the session bus as
// any other program sees it: its PlaybackStatus, read once and then followed
// through its PropertiesChanged signals, each change noted with the time it
// came.
class MprisPlayer : public QObject {
    Q_OBJECT
public:
    struct Change {
        QString status;
        double atMs; // on the player's clock()
    };

    MprisPlayer() { clock_.start(); }
    ~MprisPlayer() override { quit(); }

    // Starts the player on media (a long tone unless given) and waits until
    // it plays and its bus name is known; false when that did not happen.
    [[nodiscard]] bool start(const QString& media = QStringLiteral("av://lavfi:sine=frequency=330:duration=3600"))
    {
        process_.start(QStringLiteral("mpv"),
                       {QStringLiteral("--no-video"), QStringLiteral("--idle=yes"), QStringLiteral("--keep-open=yes"),
                        QStringLiteral("--audio-device=pulse/speaker"), QStringLiteral("--really-quiet"), media});
        if (!process_.waitForStarted(20000))
            return false;
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Its MPRIS name, found by the process that owns it: two players
        // have two names.
        if (!QTest::qWaitFor([&] { return !(name_ = nameOfProcess(process_.processId())).isEmpty(); }, 20000))
            return false;
        unique_ = bus.interface()->serviceOwner(name_).value();
        bus.connect(unique_, QStringLiteral("/org/mpris/MediaPlayer2"),
                    QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"), this,
                    SLOT(propertiesChanged(QDBusMessage)));
        status_ = readStatus();
        return QTest::qWaitFor([&] { return status_ == QLatin1String("Playing"); }, 20000);
    }

    // Ends the player and waits for its end.
    void quit()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }

    QString name() const { return name_; }
    qint64 pid() const { return process_.processId(); }
    // The last status the player announced.
    QString status() const { return status_; }
    const QList<Change>& changes() const { return changes_; }
    // Milliseconds on a steady clock that started with this object.
    double clock() const { return double(clock_.nsecsElapsed()) / 1e6; }

    // Asks the player now, as a round trip; empty when it does not answer.
    QString readStatus() const
    {
        QDBusMessage get =
            QDBusMessage::createMethodCall(unique_, QStringLiteral("/org/mpris/MediaPlayer2"),
                                           QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("PlaybackStatus");
        const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 10000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toString();
    }

    // The player's Position in microseconds, as a round trip; -1 when it
    // does not answer.
    qint64 readPosition() const
    {
        QDBusMessage get =
            QDBusMessage::createMethodCall(unique_, QStringLiteral("/org/mpris/MediaPlayer2"),
                                           QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("Position");
        const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 10000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return -1;
        return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toLongLong();
    }

    // Calls a method of the Player interface as a user's remote control does.
    bool call(const QString& method) const
    {
        const QDBusMessage message =
            QDBusMessage::createMethodCall(unique_, QStringLiteral("/org/mpris/MediaPlayer2"),
                                           QStringLiteral("org.mpris.MediaPlayer2.Player"), method);
        return QDBusConnection::sessionBus().call(message, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
    }

    // Waits for the announced status; true once it is so.
    [[nodiscard]] bool waitFor(const QString& status, int timeoutMs)
    {
        return QTest::qWaitFor([&] { return status_ == status; }, timeoutMs);
    }

    // The statuses announced since a time of clock().
    QStringList statusesSince(double atMs) const
    {
        QStringList statuses;
        for (const Change& change : changes_) {
            if (change.atMs >= atMs)
                statuses << change.status;
        }
        return statuses;
    }

    // The MPRIS name on the session bus that the process owns; empty when none.
    static QString nameOfProcess(qint64 pid)
    {
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        const QStringList names = bus->registeredServiceNames().value();
        for (const QString& name : names) {
            if (name.startsWith(QLatin1String("org.mpris.MediaPlayer2."))
                && qint64(bus->servicePid(name).value()) == pid)
                return name;
        }
        return {};
    }

private slots:
    void propertiesChanged(const QDBusMessage& message)
    {
        const QList<QVariant> arguments = message.arguments();
        if (arguments.size() < 2 || arguments[0].toString() != QLatin1String("org.mpris.MediaPlayer2.Player"))
            return;
        const QVariantMap changed = qdbus_cast<QVariantMap>(arguments[1].value<QDBusArgument>());
        const auto status = changed.constFind(QStringLiteral("PlaybackStatus"));
        if (status == changed.constEnd())
            return;
        // A player may announce the status it already had (mpv does when
        // its playback really begins, after start() has read "Playing"):
        // that is no change, and counting it would see one that never was.
        if (status->toString() == status_)
            return;
        status_ = status->toString();
        changes_.append({status_, clock()});
    }

private:
    QProcess process_;
    QElapsedTimer clock_;
    QString name_;
    QString unique_;
    QString status_;
    QList<Change> changes_;
};

} // namespace corvantis::test
