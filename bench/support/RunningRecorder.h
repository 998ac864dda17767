#pragma once

#include "BenchDisplay.h"

#include "platform/X11WindowServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <optional>

namespace corvantis::bench {

// BIN_DIR, the folder that holds corvantis: the first argument, or this
// program's folder.
inline QString binDirOf(int argc, char** argv)
{
    return argc > 1 ? QDir(QString::fromLocal8Bit(argv[1])).absolutePath() : QCoreApplication::applicationDirPath();
}

// A copy of the real recorder (BIN_DIR/corvantis) running from a program
// folder and a runtime folder of its own, for the benchmarks that drive it
// from outside with real input. Ended on destruction with SIGTERM, as
// closing its window ends it.
class RunningRecorder {
public:
    // options: the options.ini it starts with; none when empty.
    RunningRecorder(const char* bench, const QString& binDir, const QByteArray& options = {}) : bench_(bench)
    {
        const QString program = programFolder_.filePath(QStringLiteral("corvantis"));
        if (!QFile::copy(binDir + QStringLiteral("/corvantis"), program))
            fail(bench_, "cannot copy the recorder from " + binDir.toStdString());
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(runtimeFolder_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!options.isEmpty()) {
            const QString data = programFolder_.filePath(QStringLiteral("corvantis_Files"));
            QFile file(data + QStringLiteral("/options.ini"));
            if (!QDir().mkpath(data) || !file.open(QIODevice::WriteOnly) || file.write(options) != options.size())
                fail(bench_, "cannot write the recorder's options");
        }

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder_.path());
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(program, {});
    }
    ~RunningRecorder()
    {
        process_.terminate();
        if (!process_.waitForFinished(20000))
            process_.kill();
    }
    RunningRecorder(const RunningRecorder&) = delete;
    RunningRecorder& operator=(const RunningRecorder&) = delete;

    qint64 pid() const { return process_.processId(); }

    // Waits until the recorder's window is the active window of the display,
    // bringing it to the front until it is; returns the window.
    WindowId waitUntilActive(BenchDisplay& display)
    {
        const auto windows = X11WindowServices::forApplication();
        std::optional<WindowId> window;
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (!(window = windows->findTopLevelWindow("TFormCorvantis")) || display.activeWindow() != *window) {
            if (Clock::now() > deadline)
                fail(bench_, "the recorder's window did not become active");
            if (window)
                windows->bringToFront(*window);
            QThread::msleep(20);
        }
        return *window;
    }

private:
    const char* bench_;
    QTemporaryDir programFolder_;
    QTemporaryDir runtimeFolder_;
    QProcess process_;
};

} // namespace corvantis::bench
