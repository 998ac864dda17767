// The real recorder program with its real click helpers beside it, driven
// from outside as a user and other programs drive it: xdotool clicks and
// keys, a reader window, a drag from another program. The recorder's state
// is read from its window on the screen.

#include "FixtureWindow.h"
#include "MessageTool.h"
#include "RecorderProgram.h"
#include "RecorderStateArea.h"
#include "StandIn.h"
#include "XProbe.h"
#include "XdotoolClick.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>

using namespace corvantis::test;

namespace {

void xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    QVERIFY(tool.waitForFinished(20000));
    QCOMPARE(tool.exitCode(), 0);
}

// The running processes of that program file.
std::vector<pid_t> processesOf(const QString& programFile)
{
    std::vector<pid_t> found;
    const QString wanted = QFileInfo(programFile).canonicalFilePath();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isNumber = false;
        const pid_t pid = entry.toInt(&isNumber);
        if (isNumber && QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) == wanted)
            found.push_back(pid);
    }
    return found;
}

// Waits for the end of a process that is not the test's child; true once
// it has ended (or had ended already).
bool waitForExit(pid_t pid, int timeoutMs)
{
    const int descriptor = int(::syscall(SYS_pidfd_open, pid, 0));
    if (descriptor < 0)
        return errno == ESRCH;
    pollfd exited{descriptor, POLLIN, 0};
    const bool ended = ::poll(&exited, 1, timeoutMs) == 1;
    ::close(descriptor);
    return ended;
}

// The running helpers of that installation, middle ones first.
std::vector<pid_t> helpersOf(const RecorderInstallation& installation)
{
    std::vector<pid_t> helpers = processesOf(installation.besideProgram(QStringLiteral("MiddleClickForCorvantis")));
    const std::vector<pid_t> right = processesOf(installation.besideProgram(QStringLiteral("RightClickForCorvantis")));
    helpers.insert(helpers.end(), right.begin(), right.end());
    return helpers;
}

// Closes the recorder and waits for the helpers that ran to end with it, so
// that none of them finds the recorder of the next test.
void closeRecorderAndHelpers(XProbe& x, QProcess& recorder, const std::vector<pid_t>& helpers)
{
    closeRecorder(x, recorder);
    for (const pid_t helper : helpers)
        QVERIFY2(waitForExit(helper, 20000), qPrintable(QStringLiteral("helper %1 still runs").arg(helper)));
}

// Stand-ins for the two click helpers beside the recorder copy, each
// counting its starts in "<its path>.starts".
struct CountedHelpers {
    explicit CountedHelpers(const RecorderInstallation& installation)
        : middle(installation.besideProgram(QStringLiteral("MiddleClickForCorvantis"))),
          right(installation.besideProgram(QStringLiteral("RightClickForCorvantis")))
    {
        for (const QString& path : {middle, right}) {
            QFile::copy(QStringLiteral(CORVANTIS_SOURCE_DIR "/tests/cooperation/fixtures/count-starts"), path);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }

    static qsizetype startsOf(const QString& path)
    {
        QFile log(path + QStringLiteral(".starts"));
        return log.open(QIODevice::ReadOnly) ? log.readAll().count('\n') : 0;
    }
    qsizetype middleStarts() const { return startsOf(middle); }
    qsizetype rightStarts() const { return startsOf(right); }

    // Whether a started stand-in still runs, its line maybe not yet written:
    // a script's command line names it after the shell.
    bool anyRunning() const
    {
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(entry));
            if (entry.toInt() > 0 && commandLine.open(QIODevice::ReadOnly)) {
                const QList<QByteArray> arguments = commandLine.readAll().split('\0');
                for (const QString& path : {middle, right})
                    if (arguments.contains(QFile::encodeName(path)))
                        return true;
            }
        }
        return false;
    }

    QString middle;
    QString right;
};

// Message 1024 to the recorder, as another program sends it.
void sendRecordSay()
{
    QCOMPARE(runMessageTool(
                 {QStringLiteral("TFormCorvantis"), QStringLiteral("1024"), QStringLiteral("0"), QStringLiteral("0")},
                 20000),
             0);
}

} // namespace

class RecorderCooperationTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void clickOption_data();
    void clickOption();
    void helpersEndWithTheRecorder();
    void pageDownReachesTheReader();
    void droppedFileStartsThePlayer();
    void eachSwitchStartsEachHelperOnce();

private:
    XProbe x;
    int menuClicks_ = 0;

    Colour shown(xcb_window_t recorder) { return x.pixel(recorder, stateArea.x(), stateArea.y()); }

    // Opens the recorder's window menu with a right click and goes through
    // it with the keys (Up from nowhere picks the last entry). Each click is
    // 10 pixels from the one before, so that two in a row never make a
    // double click.
    void chooseFromMenu(xcb_window_t recorder, const QStringList& keys)
    {
        menuClicks_ += 1;
        clickWithXdotool(recorder, 3, stateArea + QPoint(menuClicks_ % 2 == 0 ? 10 : 0, 0));
        QTRY_VERIFY_WITH_TIMEOUT(x.isKeyboardGrabbed(), 20000);
        xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50")} + keys);
        QTRY_VERIFY_WITH_TIMEOUT(!x.isKeyboardGrabbed(), 20000);
    }

    // Starts the recorder and ticks both click options through its menu:
    // "More", then its first entry, and "More" again, then its second.
    void startWithBothClickOptions(const RecorderInstallation& installation, QProcess& recorder)
    {
        const xcb_window_t window = startAndWaitForWindow(installation, recorder, x);
        QVERIFY2(window != XCB_WINDOW_NONE, "the recorder's window did not show");
        chooseFromMenu(window, {"Up", "Up", "Right", "Return"});
        if (QTest::currentTestFailed())
            return;
        chooseFromMenu(window, {"Up", "Up", "Right", "Down", "Return"});
    }

    // Every start that the recorder made until now has been counted: the
    // recorder handles its X events in order, so once it has acted on a
    // message 1024 sent now (record, or say: the colour shows it), it has
    // handled what came before; then the stand-ins it started have ended.
    void settle(xcb_window_t recorder, const CountedHelpers& helpers)
    {
        const Colour before = shown(recorder);
        sendRecordSay();
        QTRY_VERIFY_WITH_TIMEOUT(shown(recorder) != before && shown(recorder) != black, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!helpers.anyRunning(), 20000);
    }

    bool markerShown(const QByteArray& markerClass)
    {
        const auto markers = x.windowsOfClass(markerClass);
        return markers.size() == 1 && x.isViewable(markers.front());
    }

    // A window of another program to click on, away from the recorder.
    void openClickTarget(FixtureWindow& target)
    {
        target.open(QStringLiteral("CorvantisClickTarget"));
        QVERIFY(target.id() != 0);
        xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), target.idText(), QStringLiteral("900"),
                 QStringLiteral("550")});
    }
};

void RecorderCooperationTest::initTestCase()
{
    QVERIFY2(x.isConnected(), "these tests need an X display");
    QVERIFY2(x.windowsOfClass("TFormCorvantis").empty(), "another recorder runs on this desktop");
}

void RecorderCooperationTest::clickOption_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QStringList>("menuKeys");
    QTest::addColumn<QByteArray>("markerClass");

    // The last entries of the menu: "More", then "Exit"; "More" opens on
    // "Middle button in any program", followed by "Right button...".
    QTest::newRow("middle") << 2 << QStringList{"Up", "Up", "Right", "Return"}
                            << QByteArray("TFormCorvantisAutohotkey");
    QTest::newRow("right") << 3 << QStringList{"Up", "Up", "Right", "Down", "Return"}
                           << QByteArray("TFormCorvantisAutohotkeyR");
}

void RecorderCooperationTest::clickOption()
{
    QFETCH(int, button);
    QFETCH(QStringList, menuKeys);
    QFETCH(QByteArray, markerClass);
    const auto buttonNumber = static_cast<std::uint8_t>(button);

    RecorderInstallation installation(true);
    QProcess recorder;
    const xcb_window_t window = startAndWaitForWindow(installation, recorder, x);
    QVERIFY2(window != XCB_WINDOW_NONE, "the recorder's window did not show");
    QTRY_COMPARE_WITH_TIMEOUT(shown(window), black, 20000);
    FixtureWindow target;
    openClickTarget(target);
    QVERIFY(!x.isButtonGrabbedOnRoot(buttonNumber));

    // Ticked: the marker shows, the helper takes the button, and a click on
    // another program runs record/say; the program sees nothing of it.
    chooseFromMenu(window, menuKeys);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(markerShown(markerClass), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(x.isButtonGrabbedOnRoot(buttonNumber), 20000);
    clickWithXdotool(target.id(), button, QPoint(40, 30));
    QTRY_COMPARE_WITH_TIMEOUT(shown(window), red, 20000);
    clickWithXdotool(target.id(), button, QPoint(40, 30));
    QTRY_VERIFY_WITH_TIMEOUT(shown(window) != red, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(shown(window), black, 20000);
    // A left click, never taken: once it is in, the others would be too.
    clickWithXdotool(target.id(), 1, QPoint(40, 30));
    QTRY_VERIFY_WITH_TIMEOUT(target.has(QStringLiteral("release 1")), 20000);
    QCOMPARE(target.log(), (QStringList{"press 1", "release 1"}));

    // Unticked through the menu, which the right click on the recorder's
    // own window still opens while the right helper serves: the marker
    // goes, the helper lets the button go, and the click reaches the
    // program.
    chooseFromMenu(window, menuKeys);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(!markerShown(markerClass), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!x.isButtonGrabbedOnRoot(buttonNumber), 20000);
    const QString release = QStringLiteral("release %1").arg(button);
    clickWithXdotool(target.id(), button, QPoint(40, 30));
    QTRY_VERIFY_WITH_TIMEOUT(target.has(release), 20000);
    QCOMPARE(target.log().mid(2), (QStringList{QStringLiteral("press %1").arg(button), release}));
    QCOMPARE(shown(window), black);

    closeRecorderAndHelpers(x, recorder, helpersOf(installation));
}

void RecorderCooperationTest::helpersEndWithTheRecorder()
{
    RecorderInstallation installation(true);
    QProcess recorder;
    startWithBothClickOptions(installation, recorder);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(x.isButtonGrabbedOnRoot(2) && x.isButtonGrabbedOnRoot(3), 20000);
    const std::vector<pid_t> helpers = helpersOf(installation);
    QVERIFY(!processesOf(installation.besideProgram(QStringLiteral("MiddleClickForCorvantis"))).empty());
    QVERIFY(!processesOf(installation.besideProgram(QStringLiteral("RightClickForCorvantis"))).empty());

    closeRecorderAndHelpers(x, recorder, helpers);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!x.isButtonGrabbedOnRoot(2));
    QVERIFY(!x.isButtonGrabbedOnRoot(3));
}

void RecorderCooperationTest::pageDownReachesTheReader()
{
    RecorderInstallation installation;
    QProcess recorder;
    const xcb_window_t window = startAndWaitForWindow(installation, recorder, x);
    QVERIFY2(window != XCB_WINDOW_NONE, "the recorder's window did not show");
    FixtureWindow reader;
    reader.open(QStringLiteral("TMirdel"), {QStringLiteral("--unmapped")});
    QVERIFY(reader.id() != 0);

    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)});
    QTRY_COMPARE_WITH_TIMEOUT(x.activeWindow(), window, 20000);
    xdotool({QStringLiteral("key"), QStringLiteral("Next")});
    QTRY_VERIFY_WITH_TIMEOUT(!reader.log().isEmpty(), 20000);
    QCOMPARE(reader.log(), QStringList{QStringLiteral("message 1025 0 0")});

    closeRecorder(x, recorder);
}

void RecorderCooperationTest::droppedFileStartsThePlayer()
{
    // The recorder looks for its player at fixed places of the system; in a
    // mount namespace of its own, /usr/bin gains a stand-in "vlc" that
    // hands its arguments to the logging stand-in.
    QTemporaryDir logs;
    const QString logger = installStandIn(logs, QStringLiteral("log-arguments"));
    QTemporaryDir places;
    QFile vlc(places.filePath(QStringLiteral("vlc")));
    QVERIFY(vlc.open(QIODevice::WriteOnly));
    vlc.write("#!/bin/sh\nexec '" + QFile::encodeName(logger) + "' \"$@\"\n");
    vlc.close();
    QVERIFY(vlc.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString withPlayer =
        QStringLiteral("mount -t overlay overlay -o lowerdir=%1:/usr/bin /usr/bin && exec \"$0\"").arg(places.path());
    const QStringList launcher{QStringLiteral("unshare"), QStringLiteral("-m"), QStringLiteral("sh"),
                               QStringLiteral("-c"), withPlayer};
    QProcess probe;
    probe.start(launcher.front(), launcher.mid(1) + QStringList{QStringLiteral("/usr/bin/vlc")});
    QVERIFY(probe.waitForFinished(20000));
    if (probe.exitCode() != 0 || !QFile::exists(logger + QStringLiteral(".log")))
        QSKIP("no mount namespace with an overlay here: the player's place cannot hold a stand-in");
    QFile::remove(logger + QStringLiteral(".log"));

    RecorderInstallation installation;
    QProcess recorder;
    installation.start(recorder, QProcessEnvironment::systemEnvironment(), launcher);
    const xcb_window_t window = waitForRecorderWindow(x);
    QVERIFY2(window != XCB_WINDOW_NONE, "the recorder's window did not show");

    // Two files, the first with spaces and quotes: only the first reaches
    // the player, as one argument.
    const QString first = QStringLiteral("/media/My Films/a \"film\" & more.mkv");
    QProcess drag;
    drag.start(QStringLiteral(CORVANTIS_DRAG_SOURCE),
               {QString::number(window), QString::fromLatin1(QUrl::fromLocalFile(first).toEncoded()),
                QString::fromLatin1(QUrl::fromLocalFile(QStringLiteral("/media/second.mkv")).toEncoded())});
    QVERIFY(drag.waitForFinished(30000));
    QCOMPARE(drag.readAllStandardOutput(), QByteArray("status accepted\nfinished accepted\n"));
    QCOMPARE(drag.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!loggedArguments(logger).isEmpty(), 20000);
    QCOMPARE(loggedArguments(logger), QStringList{first});

    closeRecorder(x, recorder);
}

void RecorderCooperationTest::eachSwitchStartsEachHelperOnce()
{
    // Both options ticked in one run and restored by the window settings in
    // the next, so that nothing but the switches below starts a helper.
    RecorderInstallation installation;
    const CountedHelpers helpers(installation);
    {
        QProcess recorder;
        startWithBothClickOptions(installation, recorder);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(markerShown("TFormCorvantisAutohotkeyR"), 20000);
        closeRecorder(x, recorder);
    }

    QProcess recorder;
    const xcb_window_t window = startAndWaitForWindow(installation, recorder, x);
    QVERIFY2(window != XCB_WINDOW_NONE, "the recorder's window did not show");
    QTRY_VERIFY_WITH_TIMEOUT(markerShown("TFormCorvantisAutohotkeyR"), 20000);
    // The start timer's one refresh, 1000 ms after the window was made, is
    // over: it was due before the message that settles the count.
    QTest::qWait(1500);
    settle(window, helpers);
    if (QTest::currentTestFailed())
        return;
    const qsizetype middleBefore = helpers.middleStarts();
    const qsizetype rightBefore = helpers.rightStarts();
    QVERIFY(middleBefore > 0 && rightBefore > 0);

    // To another program: the recorder's window and the recorder as the
    // foreground program are deactivated by the one switch.
    FixtureWindow other;
    openClickTarget(other);
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), other.idText()});
    QTRY_VERIFY_WITH_TIMEOUT(helpers.middleStarts() > middleBefore && helpers.rightStarts() > rightBefore, 20000);
    settle(window, helpers);
    QCOMPARE(helpers.middleStarts(), middleBefore + 1);
    QCOMPARE(helpers.rightStarts(), rightBefore + 1);

    // And back.
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)});
    QTRY_VERIFY_WITH_TIMEOUT(helpers.middleStarts() > middleBefore + 1 && helpers.rightStarts() > rightBefore + 1,
                             20000);
    settle(window, helpers);
    QCOMPARE(helpers.middleStarts(), middleBefore + 2);
    QCOMPARE(helpers.rightStarts(), rightBefore + 2);

    closeRecorder(x, recorder);
}

QTEST_GUILESS_MAIN(RecorderCooperationTest)
#include "tst_recordercooperation.moc"
