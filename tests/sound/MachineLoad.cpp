/*
 * Loads the machine for a bounded time: start() launches the busy shell loops and one stress-ng
 * run, each kept in processes_, and the destructor ends and deletes every one of them.
 */
#include "MachineLoad.h"

#include <QProcess>

namespace corvantis::test {

MachineLoad::~MachineLoad()
{
    for (QProcess* process : processes_) {
        // stress-ng stops its workers on SIGTERM; the busy loops just end.
        process->terminate();
        // Each process gets 5 s to end after SIGTERM before SIGKILL and 3 s more, so the
        // destructor waits at most 8 s per process.
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished(3000);
        }
        delete process;
    }
}

bool MachineLoad::start(int busyLoops, int seconds, QString* error)
{
    // A process is appended before it starts, so one that fails to start is still ended and
    // deleted by the destructor; its output is discarded and its errors go to this process's
    // stderr.
    const auto launch = [this, error](const QString& program, const QStringList& arguments) {
        auto* process = new QProcess;
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->setStandardOutputFile(QProcess::nullDevice());
        processes_.append(process);
        process->start(program, arguments);
        if (!process->waitForStarted(5000)) {
            *error = QStringLiteral("%1 does not start: %2").arg(program, process->errorString());
            return false;
        }
        return true;
    };
    const QString bound = QString::number(seconds);
    for (int i = 0; i < busyLoops; ++i) {
        // "timeout" bounds the loop even if this process dies first.
        if (!launch(QStringLiteral("timeout"),
                    {bound, QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("while :; do :; done")}))
            return false;
    }
    return launch(QStringLiteral("stress-ng"),
                  {QStringLiteral("--quiet"), QStringLiteral("--vm"), QStringLiteral("2"), QStringLiteral("--vm-bytes"),
                   QStringLiteral("300M"), QStringLiteral("--io"), QStringLiteral("1"), QStringLiteral("--switch"),
                   QStringLiteral("2"), QStringLiteral("--timeout"), bound + QLatin1Char('s')});
}

} // namespace corvantis::test
