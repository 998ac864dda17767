#pragma once

#include "XProbe.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

#include <sys/stat.h>

namespace corvantis::test {

// A copy of the real recorder (build/bin/corvantis) in a folder of its own,
// with a runtime folder of its own for the scratch recording. Its data
// folder, and the settings file in it, are beside the copy.
class RecorderInstallation {
public:
    RecorderInstallation()
    {
        program = programFolder.path() + QStringLiteral("/corvantis");
        QFile::copy(QStringLiteral(CORVANTIS_BIN_DIR "/corvantis"), program);
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ::chmod(QFile::encodeName(runtimeFolder.path()).constData(), 0700);
    }

    QString dataFolder() const { return programFolder.path() + QStringLiteral("/corvantis_Files"); }
    QString settingsFile() const { return dataFolder() + QStringLiteral("/corvantis"); }

    void start(QProcess& process, const QProcessEnvironment& base = QProcessEnvironment::systemEnvironment()) const
    {
        QProcessEnvironment environment = base;
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder.path());
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(program, {});
    }

    QTemporaryDir programFolder;
    QTemporaryDir runtimeFolder;
    QString program;
};

// The client windows of that class, wherever a window manager put them.
inline std::vector<xcb_window_t> windowsOfClass(XProbe& x, const QByteArray& className)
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

// The ICCCM state the window manager gives a client: 1 normal, 3 minimised.
inline std::uint32_t windowState(XProbe& x, xcb_window_t window)
{
    const auto state = x.property32(window, "WM_STATE");
    return state.empty() ? 0 : state.front();
}

// The recorder's one window, once the window manager shows it; none when it
// did not come.
inline xcb_window_t waitForRecorderWindow(XProbe& x)
{
    xcb_window_t found = XCB_WINDOW_NONE;
    (void)QTest::qWaitFor(
        [&] {
            const auto windows = windowsOfClass(x, "TFormCorvantis");
            if (windows.size() == 1 && windowState(x, windows.front()) == 1)
                found = windows.front();
            return found != XCB_WINDOW_NONE;
        },
        20000);
    return found;
}

// Closes the recorder as its close box does; the test has failed when it
// did not end cleanly.
inline void closeRecorder(XProbe& x, QProcess& recorder)
{
    const auto windows = windowsOfClass(x, "TFormCorvantis");
    QCOMPARE(windows.size(), std::size_t(1));
    x.sendClientMessage(windows.front(), x.atom("WM_PROTOCOLS"), 32, {x.atom("WM_DELETE_WINDOW"), XCB_CURRENT_TIME, 0});
    QVERIFY(recorder.waitForFinished(20000));
    QCOMPARE(recorder.exitStatus(), QProcess::NormalExit);
    QCOMPARE(recorder.exitCode(), 0);
}

} // namespace corvantis::test
