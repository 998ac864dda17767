// The reader programs Mirandel and Pastovane (fixture windows of their
// classes on the real X server), files dropped onto the window and the
// video player, and the pause key for the player's video window.

#include "DropEvents.h"
#include "FixtureWindow.h"
#include "StandIn.h"
#include "TestDoubles.h"
#include "app/CommandDefinitions.h"
#include "command/CommandTable.h"
#include "cooperation/DroppedFiles.h"
#include "cooperation/ReaderPrograms.h"
#include "cooperation/VideoPlayer.h"
#include "cooperation/VideoWindowPause.h"
#include "cooperation/X11KeyPoster.h"
#include "platform/DesktopShell.h"
#include "platform/X11WindowServices.h"

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace corvantis;

namespace {

const QString sentinel = QStringLiteral("message 1025 9 0");

// The reader program that is told of the next sentence, if any.
enum class Reader { Neither, Mirandel, Pastovane };

QList<QUrl> localFiles(const QStringList& paths)
{
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << (path.contains(QLatin1String("://")) ? QUrl(path) : QUrl::fromLocalFile(path));
    return urls;
}

} // namespace

// nextSentence and pauseVideo use the X window services made once in initTestCase; the drop tests
// need only widgets and a shell.
class ReadersPlayerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void nextSentence_data();
    void nextSentence();
    void dropChoosesPlayerAndFile_data();
    void dropChoosesPlayerAndFile();
    void playerGetsTheWholeName_data();
    void playerGetsTheWholeName();
    void dropsIgnoredWhenNotAccepting();
    void pauseVideo_data();
    void pauseVideo();

private:
    // It is null when the platform is not xcb; initTestCase then fails, and QtTest runs no later
    // test that would dereference it.
    std::unique_ptr<X11WindowServices> windows_;
};

void ReadersPlayerTest::initTestCase()
{
    windows_ = X11WindowServices::forApplication();
    QVERIFY2(windows_, "the suite needs the xcb platform");
}

// The receiver column encodes the choice: Mirandel is told whenever it runs, even beside
// Pastovane, and Pastovane only when it runs alone.
void ReadersPlayerTest::nextSentence_data()
{
    QTest::addColumn<bool>("mirandelRuns");
    QTest::addColumn<bool>("pastovaneRuns");
    QTest::addColumn<Reader>("receiver");

    QTest::newRow("both: Mirandel") << true << true << Reader::Mirandel;
    QTest::newRow("Mirandel only") << true << false << Reader::Mirandel;
    QTest::newRow("Pastovane only") << false << true << Reader::Pastovane;
    QTest::newRow("neither") << false << false << Reader::Neither;
}

void ReadersPlayerTest::nextSentence()
{
    QFETCH(bool, mirandelRuns);
    QFETCH(bool, pastovaneRuns);
    QFETCH(Reader, receiver);

    // Both fixtures exist in every row; one never opened keeps id 0, which the sentinel loop
    // skips.
    FixtureWindow mirandel;
    FixtureWindow pastovane;
    if (mirandelRuns)
        mirandel.open(QStringLiteral("TMirdel"), {QStringLiteral("--unmapped")});
    if (pastovaneRuns)
        pastovane.open(QStringLiteral("TFormPastovane"));

    CommandTable table;
    const Commands commands = defineCommands(table);
    ReaderPrograms readers(commands, *windows_);
    Command& nextSentence = commands.nextSentence;

    // Visibility is decided by a refresh, so refreshEntries must run before isVisible is checked,
    // both here and after the readers quit.
    QVERIFY(commands.refreshEntries.execute());
    QCOMPARE(nextSentence.isVisible(), mirandelRuns || pastovaneRuns);
    // The command runs whether shown or not.
    QVERIFY(nextSentence.execute());

    // A message of the test's own, on the same connection, comes after
    // whatever the command posted.
    for (FixtureWindow* reader : {&mirandel, &pastovane}) {
        if (reader->id() == 0)
            continue;
        QVERIFY(windows_->postMessage(reader->id(), {1025, 9, 0}));
        QTRY_VERIFY_WITH_TIMEOUT(reader->has(sentinel), 20000);
    }
    // The chosen reader logs the command's message and then the sentinel; a running reader that
    // was not chosen logs the sentinel alone, which shows it received nothing from the command.
    const QStringList told{QStringLiteral("message 1025 0 0"), sentinel};
    if (mirandelRuns)
        QCOMPARE(mirandel.log(), receiver == Reader::Mirandel ? told : QStringList{sentinel});
    if (pastovaneRuns)
        QCOMPARE(pastovane.log(), receiver == Reader::Pastovane ? told : QStringList{sentinel});

    // Once the readers have gone, the next refresh hides the command.
    mirandel.send("quit");
    pastovane.send("quit");
    // Each reader process has to have ended before the second refresh, or that refresh could still
    // find its window and keep the command visible.
    if (mirandelRuns)
        QTRY_COMPARE_WITH_TIMEOUT(mirandel.process.state(), QProcess::NotRunning, 20000);
    if (pastovaneRuns)
        QTRY_COMPARE_WITH_TIMEOUT(pastovane.process.state(), QProcess::NotRunning, 20000);
    QVERIFY(commands.refreshEntries.execute());
    QVERIFY(!nextSentence.isVisible());
}

void ReadersPlayerTest::dropChoosesPlayerAndFile_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("started");

    // Each row with a local file expects exactly one start, the first installed player with that
    // file; with no player installed the drop is still accepted, but nothing starts.
    const QStringList three{"/m/first.mkv", "/m/second.mkv", "/m/third.mkv"};
    QTest::newRow("three files, vlc") << QStringList{"vlc"} << three << true << QStringList{"vlc /m/first.mkv"};
    // VideoPlayer is given vlc before mpv, so when both are installed vlc is started.
    QTest::newRow("both players: vlc first")
        << QStringList{"vlc", "mpv"} << three << true << QStringList{"vlc /m/first.mkv"};
    QTest::newRow("mpv only") << QStringList{"mpv"} << three << true << QStringList{"mpv /m/first.mkv"};
    QTest::newRow("no player") << QStringList{} << three << true << QStringList{};
    QTest::newRow("a folder counts") << QStringList{"vlc"} << QStringList{"/m/films/"} << true
                                     << QStringList{"vlc /m/films/"};
    QTest::newRow("the first local file")
        << QStringList{"vlc"} << QStringList{"https://example.org/a.mkv", "/m/b.mkv", "/m/c.mkv"} << true
        << QStringList{"vlc /m/b.mkv"};
    // A drop holding no local file is refused, so dropOnto returns false, and nothing starts.
    QTest::newRow("no local file") << QStringList{"vlc"} << QStringList{"https://example.org/a.mkv"} << false
                                   << QStringList{};
}

void ReadersPlayerTest::dropChoosesPlayerAndFile()
{
    QFETCH(QStringList, installed);
    QFETCH(QStringList, dropped);
    QFETCH(bool, accepted);
    QFETCH(QStringList, started);

    QTemporaryDir folder;
    for (const QString& name : installed)
        installStandIn(folder, name);
    // RecordingShell records starts instead of running them; each entry joins the program path and
    // the argument in one string, which is why expected is built as folder.filePath("vlc
    // /m/first.mkv").
    test::RecordingShell shell;
    VideoPlayer player(shell, {folder.filePath(QStringLiteral("vlc")), folder.filePath(QStringLiteral("mpv"))});
    QWidget window;
    DroppedFiles drops(window, player);
    drops.accept(true);
    QVERIFY(window.acceptDrops());

    QCOMPARE(dropOnto(window, localFiles(dropped)), accepted);
    QStringList expected;
    for (const QString& start : started)
        expected << folder.filePath(start);
    QCOMPARE(shell.started, expected);
    // The drop must record nothing in programFiles; only started may change.
    QCOMPARE(shell.programFiles, QStringList());
}

void ReadersPlayerTest::playerGetsTheWholeName_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("spaces") << QStringLiteral("/media/My Films/a film \"quoted\" & more.mkv");
    // Longer than the 256 characters that a cut would keep: the whole name
    // reaches the player.
    QString longName = QStringLiteral("/media/");
    // "/media/" has 7 characters and each step adds 19, so the loop stops at 7 + 15 × 19 = 292
    // characters.
    while (longName.size() < 290)
        longName += QStringLiteral("folder with spaces/");
    // left(294) keeps all 292 characters, and "/x.mkv" brings the name to 298, beyond the 256 a
    // cut would keep.
    longName = longName.left(294) + QStringLiteral("/x.mkv");
    QTest::newRow("300 characters") << longName;
}

void ReadersPlayerTest::playerGetsTheWholeName()
{
    QFETCH(QString, name);

    QTemporaryDir folder;
    const QString vlc = installStandIn(folder, QStringLiteral("vlc"));
    DesktopShell shell;
    VideoPlayer player(shell, {vlc, folder.filePath(QStringLiteral("mpv"))});
    QWidget window;
    DroppedFiles drops(window, player);
    drops.accept(true);

    QVERIFY(dropOnto(window, localFiles({name, QStringLiteral("/m/second.mkv"), QStringLiteral("/m/third.mkv")})));
    QTRY_VERIFY_WITH_TIMEOUT(!loggedArguments(vlc).isEmpty(), 20000);
    // The whole name arrives as a single argument, with its spaces, quotes and ampersand intact,
    // and the second and third files are never passed.
    QCOMPARE(loggedArguments(vlc), QStringList{name});
}

void ReadersPlayerTest::dropsIgnoredWhenNotAccepting()
{
    QTemporaryDir folder;
    installStandIn(folder, QStringLiteral("vlc"));
    test::RecordingShell shell;
    VideoPlayer player(shell, {folder.filePath(QStringLiteral("vlc"))});
    QWidget window;
    DroppedFiles drops(window, player);
    // Accepting first and then refusing checks that accept(false) clears acceptDrops, rather than
    // the window merely starting without it.
    drops.accept(true);
    drops.accept(false);
    QVERIFY(!window.acceptDrops());
    // The result of the drop is not checked here; what matters is that no start was recorded.
    dropOnto(window, localFiles({QStringLiteral("/m/a.mkv")}));
    QCOMPARE(shell.started, QStringList());
}

void ReadersPlayerTest::pauseVideo_data()
{
    QTest::addColumn<bool>("playerRuns");
    QTest::newRow("video window") << true;
    QTest::newRow("no video window") << false;
}

void ReadersPlayerTest::pauseVideo()
{
    QFETCH(bool, playerRuns);

    FixtureWindow video;
    if (playerRuns)
        video.open(QStringLiteral("vlc"));
    CommandTable table;
    const Commands commands = defineCommands(table);
    int stops = 0;
    // The handler counts how often stop runs, which is expected to be once whether or not a video
    // window exists.
    commands.stop.setHandler([&stops] { ++stops; });
    const auto keys = X11KeyPoster::forApplication();
    VideoWindowPause pause(commands.videoPause, commands.stop, *windows_, *keys);

    // The command is reached through the table by its name, not through commands.videoPause.
    QVERIFY(table[QStringLiteral("DVDPause2")].execute());
    QCOMPARE(stops, 1);
    if (!playerRuns)
        return;
    // A keycode of "0" is rejected, so that the expected log lines below name a real key.
    const QString space = QString::number(keys->keycodeOf(0x20));
    QVERIFY(space != QLatin1String("0"));
    // The wait lasts until the press and the release are both logged, since comparing the log any
    // earlier could see only one of them.
    QTRY_VERIFY_WITH_TIMEOUT(video.log().size() == 2, 20000);
    QCOMPARE(video.log(), (QStringList{"key press " + space + " synthetic", "key release " + space + " synthetic"}));
}

QTEST_MAIN(ReadersPlayerTest)
#include "tst_readersplayer.moc"
