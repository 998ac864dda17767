// The recorder as a user starts it: one instance per desktop, the scratch
// recording removed at start and at exit, and a clear word when there is no
// display. Each test runs a copy of the real program in a folder of its own.

#include "MessageTool.h"
#include "RecorderProgram.h"
#include "TestFiles.h"
#include "XProbe.h"
#include "platform/X11WindowServices.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace corvantis::test;

class StartupTest : public QObject {
    Q_OBJECT

private:
    XProbe x;

private slots:
    void initTestCase() { QVERIFY2(x.isConnected(), "these tests need an X display"); }

    void secondStartBringsTheFirstToTheFrontAndTouchesNothing()
    {
        RecorderInstallation installation;
        QProcess first;
        const xcb_window_t recorderWindow = startAndWaitForWindow(installation, first, x);
        QVERIFY2(recorderWindow != XCB_WINDOW_NONE, "the recorder's window did not show");

        // Another program takes the focus.
        const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, nullptr),
                                                                                      &xcb_disconnect);
        xcb_connection_t* otherProgram = connection.get();
        corvantis::X11WindowServices otherServices(otherProgram, 0);
        const xcb_window_t otherWindow = xcb_generate_id(otherProgram);
        xcb_create_window(otherProgram, XCB_COPY_FROM_PARENT, otherWindow, x.root(), 300, 300, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        otherServices.setWindowClass(otherWindow, "other", "OtherProgram");
        xcb_map_window(otherProgram, otherWindow);
        xcb_flush(otherProgram);
        QTRY_VERIFY_WITH_TIMEOUT(isShownByWindowManager(x, otherWindow), 5000);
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
        QCOMPARE(x.windowsOfClass("TFormCorvantis").size(), std::size_t(1));
        QCOMPARE(readFile(installation.scratch()), QByteArray("left alone"));
        QVERIFY(!QFileInfo::exists(installation.programFolder.path() + QStringLiteral("/corvantis_Files/corvantis")));
        QTRY_COMPARE_WITH_TIMEOUT(x.activeWindow(), recorderWindow, 5000);

        closeRecorder(x, first);
    }

    // Another program (a click helper) sends message 1024 to the window of
    // class TFormCorvantis: the running recorder starts recording, and its
    // window turns red.
    void message1024FromAnotherProgramStartsARecording()
    {
        RecorderInstallation installation;
        QProcess recorder;
        const xcb_window_t window = startAndWaitForWindow(installation, recorder, x);
        QVERIFY2(window != XCB_WINDOW_NONE, "the recorder's window did not show");
        // Right of the "Record" button, where the window shows its state.
        const auto shown = [&] { return x.pixel(window, 145, 25); };
        QTRY_COMPARE(shown(), (std::array<int, 3>{0, 0, 0}));

        QCOMPARE(runMessageTool({QStringLiteral("TFormCorvantis"), QStringLiteral("1024"), QStringLiteral("0"),
                                 QStringLiteral("0")},
                                10000),
                 0);
        QTRY_COMPARE_WITH_TIMEOUT(shown(), (std::array<int, 3>{255, 0, 0}), 5000);

        closeRecorder(x, recorder);
    }

    // A key pressed as soon as the window is there, through the X server
    // as the keyboard sends it, is answered as a later one would be: the
    // popup menus are made only when first opened, and the keys must not
    // wait for them. Enter records (the window turns red); Esc, the key of
    // the menu's "Exit", ends the program.
    void keyPressedAsTheWindowAppears_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("ends");
        QTest::newRow("Enter records") << QStringLiteral("Return") << false;
        QTest::newRow("Esc ends the program") << QStringLiteral("Escape") << true;
    }

    void keyPressedAsTheWindowAppears()
    {
        QFETCH(QString, key);
        QFETCH(bool, ends);
        RecorderInstallation installation;
        QProcess recorder;
        installation.start(recorder);
        // The key goes where the server's focus is: wait until the window
        // has it.
        xcb_window_t window = XCB_WINDOW_NONE;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         const auto windows = x.windowsOfClass("TFormCorvantis");
                         if (windows.size() == 1 && x.inputFocus() == windows.front())
                             window = windows.front();
                         return window != XCB_WINDOW_NONE;
                     },
                     20000),
                 "the recorder's window did not get the focus");
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
        QVERIFY(xdotool.waitForFinished(20000));
        QCOMPARE(xdotool.exitCode(), 0);

        if (ends) {
            QVERIFY2(recorder.waitForFinished(20000), "Esc did not end the program");
            QCOMPARE(recorder.exitStatus(), QProcess::NormalExit);
            QCOMPARE(recorder.exitCode(), 0);
            return;
        }
        // Right of the "Record" button, where the window shows its state.
        QTRY_COMPARE_WITH_TIMEOUT(x.pixel(window, 145, 25), (std::array<int, 3>{255, 0, 0}), 5000);
        closeRecorder(x, recorder);
    }

    void scratchRecordingIsRemovedAtStartAndAtExit()
    {
        RecorderInstallation installation;
        // A planted link must be removed, never followed.
        QTemporaryDir elsewhere;
        const QString victim = elsewhere.path() + QStringLiteral("/victim");
        QVERIFY(writeFile(victim, "precious"));
        QVERIFY(QFile::link(victim, installation.scratch()));

        QProcess recorder;
        QVERIFY2(startAndWaitForWindow(installation, recorder, x) != XCB_WINDOW_NONE,
                 "the recorder's window did not show");
        QTRY_VERIFY(!QFileInfo(installation.scratch()).isSymLink());
        QVERIFY(!QFileInfo::exists(installation.scratch()));
        QCOMPARE(readFile(victim), QByteArray("precious"));

        QVERIFY(writeFile(installation.scratch(), "left by the run"));
        closeRecorder(x, recorder);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!QFileInfo::exists(installation.scratch()));
    }

    void withoutADisplayItSaysSoAndEnds()
    {
        RecorderInstallation installation;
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
