// Media players follow the recorder, seen by the players: the program with
// the scripted sound device, and stand-in players on the private session
// bus that log every call they receive and answer their status as late as
// the test chooses, which real players cannot be made to do.

#include "MprisStandIn.h"
#include "TestWindow.h"
#include "recorder/ActivityDisplay.h"
#include "recorder/RecordSayController.h"

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using namespace corvantis;
using namespace corvantis::test;

namespace {

const QString kPlaying = QStringLiteral("Playing");
const QString kPaused = QStringLiteral("Paused");
const QString kStopped = QStringLiteral("Stopped");

} // namespace

class TestPlayersFollow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pausedWithPauseAndPlayedWithPlay();
    void playerStoppedDuringTheTakeStaysStopped();
    void lateAnswerDuringANewRecordingKeepsThePlayerPaused();
    void playComesOnlyOnceOurPlaybackIsGone();
    void stopWhileTheSayIsPendingKeepsThePlayerPaused();
    void sayAgainPausesThePlayersAndTheyPlayOnAfter_data();
    void sayAgainPausesThePlayersAndTheyPlayOnAfter();
    void playerWithTwoNamesIsPausedAndPlayedOnce();

private:
    std::unique_ptr<TestWindow> w;

    void record() { QVERIFY(w->commands().record.execute()); }
    void stop() { QVERIFY(w->commands().stop.execute()); }
    Activity activity() { return w->program().activityDisplay().activity(); }
    // The program reaches the bus in a thread of its own and drops what it
    // is asked before: a player that never plays is asked for its status
    // once it has, which each test waits for before its players start.
    void waitUntilPlayersAreReached();
};

void TestPlayersFollow::initTestCase()
{
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "these tests need a session bus");
}

void TestPlayersFollow::init()
{
    w = std::make_unique<TestWindow>();
    w->showActive();
    waitUntilPlayersAreReached();
}

void TestPlayersFollow::cleanup()
{
    w.reset();
}

void TestPlayersFollow::waitUntilPlayersAreReached()
{
    MprisStandIn probe(1, kStopped);
    QVERIFY(probe.ok());
    const QDeadlineTimer deadline(20000);
    while (probe.statusQuestions() == 0 && !deadline.hasExpired()) {
        record();
        (void)QTest::qWaitFor([&] { return probe.statusQuestions() > 0; }, 200);
        stop();
    }
    QVERIFY2(probe.statusQuestions() > 0, "the program never reached the session bus");
    QVERIFY(probe.settled());
    QCOMPARE(probe.calls(), QStringList{});
}

// A recording pauses a playing player with Pause, never with a toggle
// (which would start a player that had stopped meanwhile); the take said
// keeps it paused; idle, it gets Play.
void TestPlayersFollow::pausedWithPauseAndPlayedWithPlay()
{
    MprisStandIn player;
    QVERIFY(player.ok());
    record();
    QTRY_COMPARE(player.status(), kPaused);
    QVERIFY(w->commands().say.execute());
    QTRY_COMPARE(w->device.mode(), PlayerMode::Playing);
    QVERIFY(player.settled());
    QCOMPARE(player.calls(), QStringList{QStringLiteral("Pause")});

    w->device.finishPlayback();
    QTRY_COMPARE(activity(), Activity::Idle);
    QTRY_COMPARE(player.status(), kPlaying);
    QVERIFY(player.settled());
    QCOMPARE(player.calls(), (QStringList{QStringLiteral("Pause"), QStringLiteral("Play")}));
}

// A player that the user stops during the take is no longer paused by us:
// it stays stopped, while one still paused plays again.
void TestPlayersFollow::playerStoppedDuringTheTakeStaysStopped()
{
    MprisStandIn stoppedByUser;
    MprisStandIn paused;
    QVERIFY(stoppedByUser.ok());
    QVERIFY(paused.ok());
    record();
    QTRY_COMPARE(stoppedByUser.status(), kPaused);
    QTRY_COMPARE(paused.status(), kPaused);
    stoppedByUser.setStatus(kStopped);

    stop();
    QTRY_COMPARE(paused.status(), kPlaying);
    QTRY_COMPARE(stoppedByUser.statusQuestions(), 2);
    QVERIFY(stoppedByUser.settled());
    QCOMPARE(stoppedByUser.calls(), QStringList{QStringLiteral("Pause")});
    QCOMPARE(stoppedByUser.status(), kStopped);
}

// The recorder turns idle and asks the player, which answers late: by then
// a new recording has begun, so the answer ("Paused") must not play it.
// The player plays once the new recording is over.
void TestPlayersFollow::lateAnswerDuringANewRecordingKeepsThePlayerPaused()
{
    MprisStandIn player;
    QVERIFY(player.ok());
    record();
    QTRY_COMPARE(player.status(), kPaused);

    player.holdStatusAnswers();
    stop();
    QTRY_COMPARE(player.statusQuestions(), 2);
    record(); // before the answer
    QCOMPARE(activity(), Activity::Recording);
    QTRY_COMPARE(player.statusQuestions(), 3);
    QCOMPARE(player.statusAnswers(), 1);
    // The late answer, and the new recording's question's.
    player.releaseStatusAnswers();
    QTRY_COMPARE(player.statusAnswers(), 3);
    QVERIFY(player.settled());
    QCOMPARE(player.calls(), QStringList{QStringLiteral("Pause")});
    QCOMPARE(player.status(), kPaused);

    stop();
    QTRY_COMPARE(player.status(), kPlaying);
    QVERIFY(player.settled());
    QCOMPARE(player.calls(), (QStringList{QStringLiteral("Pause"), QStringLiteral("Play")}));
}

// The learner stops the say: the window shows idle an instant before the
// device has stopped playing, and a slow event pending in the window's
// event loop (as on a loaded machine) widens that instant. The player
// must not play over our playback: Play comes once our playback is gone.
void TestPlayersFollow::playComesOnlyOnceOurPlaybackIsGone()
{
    MprisStandIn player;
    QVERIFY(player.ok());
    record();
    QTRY_COMPARE(player.status(), kPaused);
    QVERIFY(w->commands().say.execute());
    QTRY_COMPARE(w->device.mode(), PlayerMode::Playing);

    QList<PlayerMode> deviceWhenPlayCame;
    player.onCall = [&](const QString& method) {
        if (method == QLatin1String("Play"))
            deviceWhenPlayCame << w->device.mode();
    };
    // Runs when the stop lets pending events run: it holds the loop for
    // half a second, or until the player has been told to play.
    QMetaObject::invokeMethod(
        this,
        [&] {
            const QDeadlineTimer slow(500);
            while (!slow.hasExpired() && player.calls().size() < 2)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        },
        Qt::QueuedConnection);
    stop();
    QCOMPARE(activity(), Activity::Idle);
    QTRY_COMPARE(player.status(), kPlaying);
    QVERIFY(player.settled());
    QCOMPARE(player.calls(), (QStringList{QStringLiteral("Pause"), QStringLiteral("Play")}));
    QCOMPARE(deviceWhenPlayCame.size(), 1);
    QVERIFY2(deviceWhenPlayCame.front() != PlayerMode::Playing && deviceWhenPlayCame.front() != PlayerMode::Paused,
             "Play came while our playback was still on");
}

// The learner presses End in the short delay before the say plays: the
// window turns black, but the say still follows and plays the take the
// stop saved. The player must stay paused through that say and play again
// only after it.
void TestPlayersFollow::stopWhileTheSayIsPendingKeepsThePlayerPaused()
{
    MprisStandIn player;
    QVERIFY(player.ok());
    record();
    QTRY_COMPARE(player.status(), kPaused);
    QVERIFY(w->commands().say.execute());
    QVERIFY(w->program().controller().sayDelayTimer().isRunning());
    stop();
    QCOMPARE(activity(), Activity::Idle);
    QVERIFY(w->program().controller().sayDelayTimer().isRunning());

    QTRY_COMPARE(w->device.mode(), PlayerMode::Playing);
    QCOMPARE(activity(), Activity::Saying);
    QVERIFY(player.settled());
    QCOMPARE(player.calls(), QStringList{QStringLiteral("Pause")});
    QCOMPARE(player.status(), kPaused);

    w->device.finishPlayback();
    QTRY_COMPARE(activity(), Activity::Idle);
    QTRY_COMPARE(player.status(), kPlaying);
    QVERIFY(player.settled());
    QCOMPARE(player.calls(), (QStringList{QStringLiteral("Pause"), QStringLiteral("Play")}));
}

// After a say the players play on; the learner asks to hear the take again
// (keypad plus, the wheel toward them, the Say button): that say pauses the
// players as a recording does, and they play on after it.
void TestPlayersFollow::sayAgainPausesThePlayersAndTheyPlayOnAfter_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::newRow("keypad plus") << QStringLiteral("keypad plus");
    QTest::newRow("wheel toward the user") << QStringLiteral("wheel");
    QTest::newRow("Say button") << QStringLiteral("button");
}

void TestPlayersFollow::sayAgainPausesThePlayersAndTheyPlayOnAfter()
{
    QFETCH(QString, gesture);
    MprisStandIn player;
    QVERIFY(player.ok());
    record();
    QTRY_COMPARE(player.status(), kPaused);
    QVERIFY(w->commands().say.execute());
    QTRY_COMPARE(w->device.mode(), PlayerMode::Playing);
    w->device.finishPlayback();
    QTRY_COMPARE(activity(), Activity::Idle);
    QTRY_COMPARE(player.status(), kPlaying);

    if (gesture == QLatin1String("keypad plus")) {
        QTest::keyClick(&w->window(), Qt::Key_Plus, Qt::KeypadModifier);
    } else if (gesture == QLatin1String("wheel")) {
        QWidget* target = w->window().findChild<QWidget*>(QStringLiteral("PnRecord"));
        const QPointF at(150, 10);
        QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
    } else {
        QTest::mouseClick(w->window().findChild<QPushButton*>(QStringLiteral("BtSay")), Qt::LeftButton);
    }
    QTRY_COMPARE(activity(), Activity::Saying);
    QTRY_COMPARE(player.status(), kPaused);
    QTRY_COMPARE(w->device.mode(), PlayerMode::Playing);
    QVERIFY(player.settled());
    QCOMPARE(player.calls(), (QStringList{QStringLiteral("Pause"), QStringLiteral("Play"), QStringLiteral("Pause")}));

    w->device.finishPlayback();
    QTRY_COMPARE(activity(), Activity::Idle);
    QTRY_COMPARE(player.status(), kPlaying);
    QVERIFY(player.settled());
    QCOMPARE(player.calls(), (QStringList{QStringLiteral("Pause"), QStringLiteral("Play"), QStringLiteral("Pause"),
                                          QStringLiteral("Play")}));
}

// One player that owns two MPRIS names on one connection is one player:
// one Pause, one Play.
void TestPlayersFollow::playerWithTwoNamesIsPausedAndPlayedOnce()
{
    MprisStandIn player(2);
    QVERIFY(player.ok());
    QCOMPARE(player.names().size(), 2);
    record();
    QTRY_COMPARE(player.status(), kPaused);
    QTRY_COMPARE(player.statusQuestions(), 2); // asked by each name
    QVERIFY(player.settled());
    QCOMPARE(player.calls(), QStringList{QStringLiteral("Pause")});

    stop();
    QTRY_COMPARE(player.status(), kPlaying);
    QVERIFY(player.settled());
    QCOMPARE(player.calls(), (QStringList{QStringLiteral("Pause"), QStringLiteral("Play")}));
}

QTEST_MAIN(TestPlayersFollow)
#include "tst_playersfollow.moc"
