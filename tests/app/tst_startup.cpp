// The recorder as a user starts it: one instance per desktop, the scratch
// recording removed at start and at exit, and a clear word when there is no
// display. Each test runs a copy of the real program in a folder of its own.

#include "XProbe.h"
#include "TestFiles.h"
#include "X11WindowServices.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

using corvantis::test::readFile;
using corvantis::test::writeFile;

namespace {

// A copy of the recorder in a temporary folder, with a runtime folder of its
// own for the scratch recording.
class Installation {
public:
    Installation()
    {
        program = programFolder.path() + QStringLiteral("/corvantis");
        QFile::copy(QStringLiteral(CORVANTIS_BIN_DIR "/corvantis"), program);
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ::chmod(QFile::encodeName(runtimeFolder.path()).constData(), 0700);
    }

    QString scratch() const { return runtimeFolder.path() + QStringLiteral("/CorvantisTemp.wav"); }

    void start(QProcess& process, const QProcessEnvironment& base = QProcessEnvironment::systemEnvironment()) const
    {
        QProcessEnvironment environment = base;
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder.path());
        process.setProcessEnvironment(environment);
        process.start(program, {});
    }

    QTemporaryDir programFolder;
    QTemporaryDir runtimeFolder;
    QString program;
};

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

private:
    XProbe x;

    // The client windows of that class, wherever a window manager put them.
    std::vector<xcb_window_t> windowsOfClass(const QByteArray& className)
    {
        std::vector<xcb_window_t> found;
        const xcb_atom_t wmClass = x.atom("WM_CLASS");
        const auto consider = [&](xcb_window_t window) {
            const auto value = x.property(window, wmClass);
            if (value && value->split('\0').value(1) == className)
                found.push_back(window);
        };
        for (xcb_window_t top : x.children(x.root())) {
            consider(top);
            for (xcb_window_t child : x.children(top))
                consider(child);
        }
        return found;
    }

    bool isMapped(xcb_window_t window)
    {
        const auto state = x.property32(window, "WM_STATE");
        return !state.empty() && state.front() == 1; // NormalState
    }

    // The recorder's one window, once the window manager shows it; none when
    // it did not come. Callers stop the test on none.
    xcb_window_t waitForRecorderWindow()
    {
        xcb_window_t found = XCB_WINDOW_NONE;
        (void)QTest::qWaitFor(
            [&] {
                const auto windows = windowsOfClass("TFormCorvantis");
                if (windows.size() == 1 && isMapped(windows.front()))
                    found = windows.front();
                return found != XCB_WINDOW_NONE;
            },
            20000);
        return found;
    }

    // Closes the recorder as its close box does; the test has failed when
    // it did not end cleanly.
    void closeRecorder(QProcess& recorder)
    {
        const auto windows = windowsOfClass("TFormCorvantis");
        QCOMPARE(windows.size(), std::size_t(1));
        x.sendClientMessage(windows.front(), x.atom("WM_PROTOCOLS"), 32,
                            {x.atom("WM_DELETE_WINDOW"), XCB_CURRENT_TIME, 0});
        QVERIFY(recorder.waitForFinished(20000));
        QCOMPARE(recorder.exitStatus(), QProcess::NormalExit);
        QCOMPARE(recorder.exitCode(), 0);
    }

private slots:
    void initTestCase() { QVERIFY2(x.isConnected(), "these tests need an X display"); }

    void secondStartBringsTheFirstToTheFrontAndTouchesNothing()
    {
        Installation installation;
        QProcess first;
        installation.start(first);
        const xcb_window_t recorderWindow = waitForRecorderWindow();
        QVERIFY2(recorderWindow != XCB_WINDOW_NONE, "the recorder's window did not show");

        // Another program takes the focus.
        const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, nullptr),
                                                                                    &xcb_disconnect);
        xcb_connection_t* otherProgram = connection.get();
        corvantis::X11WindowServices otherServices(otherProgram, 0);
        const xcb_window_t otherWindow = xcb_generate_id(otherProgram);
        xcb_create_window(otherProgram, XCB_COPY_FROM_PARENT, otherWindow, x.root(), 300, 300,
                          200, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        otherServices.setWindowClass(otherWindow, "other", "OtherProgram");
        xcb_map_window(otherProgram, otherWindow);
        xcb_flush(otherProgram);
        QTRY_VERIFY_WITH_TIMEOUT(isMapped(otherWindow), 5000);
        otherServices.bringToFront(otherWindow);
        QTRY_COMPARE_WITH_TIMEOUT(x.activeWindow(), otherWindow, 5000);

        QVERIFY(writeFile(installation.scratch(), "left alone"));
        QProcess second;
        QElapsedTimer clock;
        clock.start();
        installation.start(second);
        QVERIFY(second.waitForFinished(10000));
        qInfo("second start ended after %lld ms", static_cast<long long>(clock.elapsed()));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(windowsOfClass("TFormCorvantis").size(), std::size_t(1));
        QCOMPARE(readFile(installation.scratch()), QByteArray("left alone"));
        QVERIFY(!QFileInfo::exists(installation.programFolder.path() + QStringLiteral("/corvantis_Files/corvantis")));
        QTRY_COMPARE_WITH_TIMEOUT(x.activeWindow(), recorderWindow, 5000);

        closeRecorder(first);
    }

    // Another program (a click helper) sends message 1024 to the window of
    // class TFormCorvantis: the running recorder starts recording, and its
    // window turns red.
    void message1024FromAnotherProgramStartsARecording()
    {
        Installation installation;
        QProcess recorder;
        installation.start(recorder);
        const xcb_window_t window = waitForRecorderWindow();
        QVERIFY2(window != XCB_WINDOW_NONE, "the recorder's window did not show");
        // Right of the "Record" button, where the window shows its state.
        const auto shown = [&] { return x.pixel(window, 145, 25); };
        QTRY_COMPARE(shown(), (std::array<int, 3>{0, 0, 0}));

        QProcess tool;
        tool.start(QStringLiteral(CORVANTIS_BIN_DIR "/corvantis-message"),
                   {QStringLiteral("TFormCorvantis"), QStringLiteral("1024"), QStringLiteral("0"), QStringLiteral("0")});
        QVERIFY(tool.waitForFinished(10000));
        QCOMPARE(tool.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(shown(), (std::array<int, 3>{255, 0, 0}), 5000);

        closeRecorder(recorder);
    }

    void scratchRecordingIsRemovedAtStartAndAtExit()
    {
        Installation installation;
        // A planted link must be removed, never followed.
        QTemporaryDir elsewhere;
        const QString victim = elsewhere.path() + QStringLiteral("/victim");
        QVERIFY(writeFile(victim, "precious"));
        QVERIFY(QFile::link(victim, installation.scratch()));

        QProcess recorder;
        installation.start(recorder);
        QVERIFY2(waitForRecorderWindow() != XCB_WINDOW_NONE, "the recorder's window did not show");
        QTRY_VERIFY(!QFileInfo(installation.scratch()).isSymLink());
        QVERIFY(!QFileInfo::exists(installation.scratch()));
        QCOMPARE(readFile(victim), QByteArray("precious"));

        QVERIFY(writeFile(installation.scratch(), "left by the run"));
        closeRecorder(recorder);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!QFileInfo::exists(installation.scratch()));
    }

    void withoutADisplayItSaysSoAndEnds()
    {
        Installation installation;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":4711"));
        QProcess recorder;
        installation.start(recorder, environment);
        QVERIFY(recorder.waitForFinished(20000));
        QCOMPARE(recorder.exitStatus(), QProcess::NormalExit);
        QCOMPARE(recorder.exitCode(), 1);
        const QString error = QString::fromLocal8Bit(recorder.readAllStandardError());
        QCOMPARE(error, QStringLiteral("corvantis: cannot open display \":4711\"\n"));
    }
};

QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
