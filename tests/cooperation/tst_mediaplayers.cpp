// Media players follow the real recorder: real mpv players play a tone on
// the private desktop, the real recorder is driven from outside as a user
// and other programs drive it, and each player's PlaybackStatus is read
// over the session bus as any other program sees it. The recorder's state
// is read from its window on the screen.

#include "MprisPlayer.h"
#include "RecorderProgram.h"
#include "RecorderStateArea.h"
#include "TestFiles.h"
#include "XProbe.h"
#include "XdotoolClick.h"

#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <array>
#include <memory>

using namespace corvantis::test;

namespace {

// What a player may take at most: to pause after the key that starts a
// recording, and to play after the window shows idle.
constexpr int kPauseBoundMs = 500;
constexpr int kPlayBoundMs = 1000;

const QString kPlaying = QStringLiteral("Playing");
const QString kPaused = QStringLiteral("Paused");
const QString kStopped = QStringLiteral("Stopped");

void run(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    QVERIFY(tool.waitForFinished(20000));
    QCOMPARE(tool.exitCode(), 0);
}

void xdotool(const QStringList& arguments)
{
    run(QStringLiteral("xdotool"), arguments);
}

} // namespace

class TestMediaPlayers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void pausedWhileTheTakeIsRecordedAndSaid();
    void eachPlayerAsTheUserLeftIt();
    void optionFromTheMenuKeptBesideTheSettings();

private:
    XProbe x;
    std::unique_ptr<RecorderInstallation> installation_;
    QProcess recorder_;
    xcb_window_t window_ = XCB_WINDOW_NONE;

    Colour shown() { return x.pixel(window_, stateArea.x(), stateArea.y()); }
    [[nodiscard]] bool waitForColour(const Colour& colour)
    {
        return QTest::qWaitFor([&] { return shown() == colour; }, 20000);
    }

    void startRecorder()
    {
        recorder_.setProcessChannelMode(QProcess::ForwardedChannels);
        installation_->start(recorder_);
        window_ = waitForRecorderWindow(x);
        QVERIFY(window_ != XCB_WINDOW_NONE);
        QVERIFY(waitForColour(black));
    }

    // A key as the user presses it, in the recorder's window.
    void press(const QString& key)
    {
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window_)});
        xdotool({QStringLiteral("key"), key});
    }

    // The recorder's windows that the window manager shows: an error box
    // would be one more.
    int shownRecorderWindows()
    {
        int count = 0;
        for (const std::uint32_t client : x.property32(x.root(), "_NET_CLIENT_LIST")) {
            const auto pid = x.property32(client, "_NET_WM_PID");
            if (!pid.empty() && qint64(pid.front()) == recorder_.processId() && x.isViewable(client))
                ++count;
        }
        return count;
    }
};

void TestMediaPlayers::initTestCase()
{
    QVERIFY2(x.isConnected(), "these tests need an X display");
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "these tests need a session bus");
    QVERIFY2(x.windowsOfClass("TFormCorvantis").empty(), "another recorder runs on this desktop");
}

void TestMediaPlayers::cleanup()
{
    if (recorder_.state() != QProcess::NotRunning)
        closeRecorder(x, recorder_);
    installation_.reset();
}

// Enter records, Enter says, the say ends: the player pauses for the
// recording, stays paused while the take is said, and plays once the window
// is black. A new recording while the take is said, and a stop, keep it
// paused until the recorder is idle.
void TestMediaPlayers::pausedWhileTheTakeIsRecordedAndSaid()
{
    MprisPlayer player;
    QVERIFY(player.start());
    installation_ = std::make_unique<RecorderInstallation>();
    startRecorder();

    QElapsedTimer sinceKey;
    sinceKey.start();
    press(QStringLiteral("Return"));
    QVERIFY2(player.waitFor(kPaused, int(kPauseBoundMs - sinceKey.elapsed())), qPrintable(player.status()));
    QVERIFY(waitForColour(red));
    QTest::qWait(1000); // the user repeats for a second

    const double sayFrom = player.clock();
    press(QStringLiteral("Return"));
    QVERIFY(waitForColour(green));
    QCOMPARE(player.readStatus(), kPaused);
    QVERIFY(waitForColour(black));
    QVERIFY2(player.waitFor(kPlaying, kPlayBoundMs), qPrintable(player.status()));
    // Nothing played it while the take was said.
    QCOMPARE(player.statusesSince(sayFrom), QStringList{kPlaying});

    // Record, say, record anew while the take is said, stop.
    const double secondFrom = player.clock();
    press(QStringLiteral("Return"));
    QVERIFY(player.waitFor(kPaused, 20000));
    QVERIFY(waitForColour(red));
    QTest::qWait(1000);
    press(QStringLiteral("Return"));
    QVERIFY(waitForColour(green));
    press(QStringLiteral("Return"));
    QVERIFY(waitForColour(red));
    QCOMPARE(player.readStatus(), kPaused);
    press(QStringLiteral("End"));
    QVERIFY(waitForColour(black));
    QVERIFY2(player.waitFor(kPlaying, kPlayBoundMs), qPrintable(player.status()));
    QCOMPARE(player.statusesSince(secondFrom), (QStringList{kPaused, kPlaying}));
}

// Four players as a user leaves them: one plays throughout; one the user
// paused before the recording; one the user started again while the take
// was recorded; one that quit during it. The recording starts through
// window message 1024 and ends with a click on the coloured area.
void TestMediaPlayers::eachPlayerAsTheUserLeftIt()
{
    MprisPlayer playing, pausedByUser, startedByUser, quitting;
    QVERIFY(playing.start());
    QVERIFY(pausedByUser.start());
    QVERIFY(startedByUser.start());
    QVERIFY(quitting.start());
    QVERIFY(pausedByUser.call(QStringLiteral("Pause")));
    QVERIFY(pausedByUser.waitFor(kPaused, 20000));
    installation_ = std::make_unique<RecorderInstallation>();
    startRecorder();
    const int windowsBefore = shownRecorderWindows();

    const double from = playing.clock();
    run(QStringLiteral(CORVANTIS_BIN_DIR "/corvantis-message"),
        {QStringLiteral("TFormCorvantis"), QStringLiteral("1024"), QStringLiteral("0")});
    QVERIFY(playing.waitFor(kPaused, 20000));
    QVERIFY(startedByUser.waitFor(kPaused, 20000));
    QVERIFY(quitting.waitFor(kPaused, 20000));
    QVERIFY(waitForColour(red));

    QVERIFY(startedByUser.call(QStringLiteral("Play")));
    QVERIFY(startedByUser.waitFor(kPlaying, 20000));
    quitting.quit();

    clickWithXdotool(window_, 1, stateArea);
    QVERIFY(waitForColour(black));
    QVERIFY2(playing.waitFor(kPlaying, kPlayBoundMs), qPrintable(playing.status()));
    // The recorder's answers to all players came before this round trip
    // to the last one.
    QCOMPARE(startedByUser.readStatus(), kPlaying);
    QCOMPARE(pausedByUser.readStatus(), kPaused);

    QCOMPARE(playing.statusesSince(from), (QStringList{kPaused, kPlaying}));
    QCOMPARE(pausedByUser.statusesSince(from), QStringList{});
    // Paused by the recorder, played by the user, and never touched again:
    // a toggle would have paused it.
    QCOMPARE(startedByUser.statusesSince(from), (QStringList{kPaused, kPlaying}));
    // The player that went is no error to show.
    QCOMPARE(shownRecorderWindows(), windowsBefore);
    QCOMPARE(shown(), black);
}

// The option starts as options.ini says; choosing it in the menu turns it
// on and writes the file at once; the settings record stays as it was.
void TestMediaPlayers::optionFromTheMenuKeptBesideTheSettings()
{
    MprisPlayer player;
    QVERIFY(player.start());
    installation_ = std::make_unique<RecorderInstallation>();
    const QString options = installation_->dataFolder() + QStringLiteral("/options.ini");
    QVERIFY(QDir().mkpath(installation_->dataFolder()));
    QVERIFY(writeFile(options, "[General]\nPausePlayers=false\n"));
    startRecorder();

    // Off: a whole take recorded and said leaves the player alone.
    const double from = player.clock();
    press(QStringLiteral("Return"));
    QVERIFY(waitForColour(red));
    QTest::qWait(kPauseBoundMs);
    press(QStringLiteral("Return"));
    QVERIFY(waitForColour(green));
    QVERIFY(waitForColour(black));
    QCOMPARE(player.readStatus(), kPlaying);
    QCOMPARE(player.statusesSince(from), QStringList{});

    // "More" > "Pause players while I repeat": the first entry shown, as
    // the click options are hidden without their helpers.
    clickWithXdotool(window_, 3, stateArea);
    QTRY_VERIFY_WITH_TIMEOUT(x.isKeyboardGrabbed(), 20000);
    xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50"), QStringLiteral("Up"),
             QStringLiteral("Up"), QStringLiteral("Right"), QStringLiteral("Return")});
    QTRY_VERIFY_WITH_TIMEOUT(!x.isKeyboardGrabbed(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(
        readFile(options),
        QByteArray("[General]\nPausePlayers=true\nHandsFree=false\nHearOriginal=false\nPauseAtSentenceEnd=false\n"),
        20000);

    press(QStringLiteral("Return"));
    QVERIFY(player.waitFor(kPaused, 20000));
    press(QStringLiteral("End"));
    QVERIFY(waitForColour(black));
    QVERIFY(player.waitFor(kPlaying, 20000));

    closeRecorder(x, recorder_);
    QCOMPARE(readFile(installation_->settingsFile()).size(), 1036);
    QCOMPARE(
        readFile(options),
        QByteArray("[General]\nPausePlayers=true\nHandsFree=false\nHearOriginal=false\nPauseAtSentenceEnd=false\n"));
}

QTEST_GUILESS_MAIN(TestMediaPlayers)
#include "tst_mediaplayers.moc"
