#pragma once

#include "XProbe.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdint>

#include <sys/stat.h>

namespace corvantis::test {

// A copy of the real recorder (and, when asked, its two click helpers
// beside it) in a temporary folder, with a runtime folder of its own for the
// scratch recording.
class RecorderInstallation {
public:
    explicit RecorderInstallation(bool withClickHelpers = false)
    {
        program = programFolder.path() + QStringLiteral("/corvantis");
        install(QStringLiteral("corvantis"));
        if (withClickHelpers) {
            install(QStringLiteral("MiddleClickForCorvantis"));
            install(QStringLiteral("RightClickForCorvantis"));
        }
        ::chmod(QFile::encodeName(runtimeFolder.path()).constData(), 0700);
    }

    QString scratch() const { return runtimeFolder.path() + QStringLiteral("/CorvantisTemp.wav"); }
    // The data folder beside the copy, and the settings file in it.
    QString dataFolder() const { return programFolder.path() + QStringLiteral("/corvantis_Files"); }
    QString settingsFile() const { return dataFolder() + QStringLiteral("/corvantis"); }
    QString besideProgram(const QString& name) const { return programFolder.path() + QLatin1Char('/') + name; }

    // Starts the recorder; with a launcher, as its last argument (the
    // launcher must end by running it in its own place).
    void start(QProcess& process, const QProcessEnvironment& base = QProcessEnvironment::systemEnvironment(),
               const QStringList& launcher = {}) const
    {
        QProcessEnvironment environment = base;
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder.path());
        process.setProcessEnvironment(environment);
        if (launcher.isEmpty())
            process.start(program, {});
        else
            process.start(launcher.front(), launcher.mid(1) + QStringList{program});
    }

    QTemporaryDir programFolder;
    QTemporaryDir runtimeFolder;
    QString program;

private:
    void install(const QString& name)
    {
        const QString target = besideProgram(name);
        QFile::copy(QStringLiteral(CORVANTIS_BIN_DIR "/") + name, target);
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

// The ICCCM state the window manager gives a client: 1 normal, 3
// minimised, 0 none yet.
inline std::uint32_t windowState(XProbe& x, xcb_window_t window)
{
    const auto state = x.property32(window, "WM_STATE");
    return state.empty() ? 0 : state.front();
}

// Whether the window manager shows the client window (ICCCM NormalState).
inline bool isShownByWindowManager(XProbe& x, xcb_window_t window)
{
    return windowState(x, window) == 1;
}

// The recorder's one main window, once the window manager shows it; none
// when it did not come. Callers stop the test on none.
inline xcb_window_t waitForRecorderWindow(XProbe& x)
{
    xcb_window_t found = XCB_WINDOW_NONE;
    (void)QTest::qWaitFor(
        [&] {
            const auto windows = x.windowsOfClass("TFormCorvantis");
            if (windows.size() == 1 && isShownByWindowManager(x, windows.front()))
                found = windows.front();
            return found != XCB_WINDOW_NONE;
        },
        20000);
    return found;
}

// Starts the installation's recorder and waits for its window, as
// waitForRecorderWindow does; none when it did not come.
inline xcb_window_t startAndWaitForWindow(const RecorderInstallation& installation, QProcess& recorder, XProbe& x)
{
    installation.start(recorder);
    return waitForRecorderWindow(x);
}

// Closes the recorder as its close box does; the test has failed when it
// did not end cleanly.
inline void closeRecorder(XProbe& x, QProcess& recorder)
{
    const auto windows = x.windowsOfClass("TFormCorvantis");
    QCOMPARE(windows.size(), std::size_t(1));
    x.sendClientMessage(windows.front(), x.atom("WM_PROTOCOLS"), 32, {x.atom("WM_DELETE_WINDOW"), XCB_CURRENT_TIME, 0});
    QVERIFY(recorder.waitForFinished(20000));
    QCOMPARE(recorder.exitStatus(), QProcess::NormalExit);
    QCOMPARE(recorder.exitCode(), 0);
}

} // namespace corvantis::test
