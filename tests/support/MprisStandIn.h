#pragma once

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMetaObject>
#include <QStringList>
#include <QTest>

#include <functional>
#include <utility>

namespace corvantis::test {

// A stand-in media player on the session bus, for what a real player cannot
// be made to do on demand: it answers PlaybackStatus as late as the test
// chooses (held until the test lets the answers go, so that no busy machine
// can change their order), and logs every method of the MPRIS Player
// interface it receives.
// It is a connection of its own (so a unique name of its own) that owns one
// MPRIS name, or several, as a player with two names does.
//
// Pause, Play, PlayPause and Stop change its status as a player's do; the
// status is given at the moment the answer leaves, so a late answer tells
// what the player is by then.
class MprisStandIn : public QDBusVirtualObject {
public:
    explicit MprisStandIn(int names = 1, const QString& status = QStringLiteral("Playing"))
        : connectionName_(QStringLiteral("corvantis-mpris-stand-in-%1").arg(++count())),
          connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)),
          status_(status)
    {
        if (!connection_.isConnected() || !connection_.registerVirtualObject(kPath, this, QDBusConnection::SingleNode))
            return;
        for (int i = 0; i < names; ++i) {
            const QString name = QStringLiteral("org.mpris.MediaPlayer2.corvantis_stand_in_%1_%2_%3")
                                     .arg(QCoreApplication::applicationPid())
                                     .arg(count())
                                     .arg(i);
            if (!connection_.registerService(name))
                return;
            names_ << name;
        }
        ok_ = true;
    }

    ~MprisStandIn() override
    {
        for (const QString& name : std::as_const(names_))
            connection_.unregisterService(name);
        connection_.unregisterObject(kPath);
        QDBusConnection::disconnectFromBus(connectionName_);
    }
    MprisStandIn(const MprisStandIn&) = delete;
    MprisStandIn& operator=(const MprisStandIn&) = delete;

    // Whether it is on the bus with all its names.
    bool ok() const { return ok_; }
    // Its own connection's name, which stays its own while it runs.
    QString uniqueName() const { return connection_.baseService(); }
    QStringList names() const { return names_; }

    QString status() const { return status_; }
    // As the user leaves it through the player's own controls.
    void setStatus(const QString& status) { status_ = status; }
    // PlaybackStatus questions are answered only once released, in the
    // order they came; answers already given stay given.
    void holdStatusAnswers() { holding_ = true; }
    void releaseStatusAnswers()
    {
        holding_ = false;
        const QList<std::function<void()>> held = std::exchange(held_, {});
        for (const auto& answer : held)
            answer();
    }

    // The Player methods received, in order.
    QStringList calls() const { return calls_; }
    // How often PlaybackStatus was asked for, and answered.
    int statusQuestions() const { return statusQuestions_; }
    int statusAnswers() const { return statusAnswers_; }
    // Runs as each Player method arrives, before it acts.
    std::function<void(const QString& method)> onCall;

    // Returns once every message that the test's own process sent the
    // player before this call has reached it: a round trip on the process's
    // session connection, which keeps the order of what it sends, twice, so
    // that an answer the process was handling meanwhile has had its effect.
    [[nodiscard]] bool settled() const { return roundTrip() && roundTrip(); }

    QString introspect(const QString&) const override
    {
        return QStringLiteral("<interface name=\"org.mpris.MediaPlayer2.Player\">"
                              "<method name=\"Pause\"/><method name=\"Play\"/><method name=\"PlayPause\"/>"
                              "<method name=\"Stop\"/>"
                              "<property name=\"PlaybackStatus\" type=\"s\" access=\"read\"/>"
                              "</interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Handled in this object's thread, in the order the messages came.
        QMetaObject::invokeMethod(
            this, [this, message, connection] { handle(message, connection); }, Qt::QueuedConnection);
        return true;
    }

private:
    static inline const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
    static inline const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
    static inline const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

    static int& count()
    {
        static int made = 0;
        return made;
    }

    bool roundTrip() const
    {
        QDBusMessage get = QDBusMessage::createMethodCall(uniqueName(), kPath, kProperties, QStringLiteral("Get"));
        get << QStringLiteral("org.mpris.MediaPlayer2") << QStringLiteral("Identity");
        QDBusPendingCallWatcher watcher(QDBusConnection::sessionBus().asyncCall(get, 10000));
        return QTest::qWaitFor([&] { return watcher.isFinished(); }, 10000) && !watcher.isError();
    }

    void handle(const QDBusMessage& message, QDBusConnection connection)
    {
        const QString interface = message.interface();
        const QString member = message.member();
        if (interface == kPlayer) {
            if (onCall)
                onCall(member);
            calls_ << member;
            if (member == QLatin1String("Pause") && status_ == QLatin1String("Playing"))
                status_ = QStringLiteral("Paused");
            else if (member == QLatin1String("Play"))
                status_ = QStringLiteral("Playing");
            else if (member == QLatin1String("PlayPause"))
                status_ = status_ == QLatin1String("Playing") ? QStringLiteral("Paused") : QStringLiteral("Playing");
            else if (member == QLatin1String("Stop"))
                status_ = QStringLiteral("Stopped");
            connection.send(message.createReply());
            return;
        }
        if (interface == kProperties && member == QLatin1String("Get") && message.arguments().size() == 2) {
            const QString property = message.arguments().at(1).toString();
            if (property == QLatin1String("PlaybackStatus")) {
                ++statusQuestions_;
                const auto answer = [this, message, connection] {
                    ++statusAnswers_;
                    connection.send(message.createReply(QVariant::fromValue(QDBusVariant(status_))));
                };
                if (holding_)
                    held_.append(answer);
                else
                    answer();
                return;
            }
            if (property == QLatin1String("Identity")) {
                connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QStringLiteral("stand-in")))));
                return;
            }
        }
        connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                                 QStringLiteral("not a method of this stand-in")));
    }

    QString connectionName_;
    QDBusConnection connection_;
    QStringList names_;
    bool ok_ = false;
    QString status_;
    bool holding_ = false;
    QList<std::function<void()>> held_;
    QStringList calls_;
    int statusQuestions_ = 0;
    int statusAnswers_ = 0;
};

} // namespace corvantis::test
