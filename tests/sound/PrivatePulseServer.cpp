/*
 * Runs a private pulseaudio process whose home, config and runtime folders all lie inside a
 * temporary folder, so it shares no files with the desktop's server. start launches it and polls
 * until its socket file exists and pactl info answers. It then calls warmUp, which opens one
 * recording stream on the null sink's monitor so the slow first stream is over before a test runs.
 * freeze and thaw send SIGSTOP and SIGCONT to its process id, and kill and the destructor end it.
 * The socket path is built from m_dir each time, so address() stays the same across a kill and a
 * new start.
 */
#include "PrivatePulseServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <signal.h>

namespace corvantis::test {

PrivatePulseServer::~PrivatePulseServer()
{
    // kill returns at once when nothing runs, so destroying an object that was never started or
    // was already killed does nothing more.
    kill();
}

QString PrivatePulseServer::address() const
{
    // This is the same socket path that start passes to module-native-protocol-unix, so clients
    // given this address reach this server only.
    return QStringLiteral("unix:") + m_dir.filePath(QStringLiteral("native"));
}

bool PrivatePulseServer::start(QString* error)
{
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary folder for the server");
        return false;
    }
    const QString home = m_dir.filePath(QStringLiteral("home"));
    // The config folder is created inside the temporary home before the server starts, so it has
    // its own place to look for configuration.
    QDir().mkpath(home + QStringLiteral("/.config/pulse"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    // The runtime folder is the temporary folder itself, so the socket and any runtime files land
    // there and vanish with m_dir.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    // A sound server claims its name on the session bus; the desktop's own
    // server holds it already, and a second claimant exits. This one keeps
    // off the bus (the socket does not exist, so nothing autolaunches one).
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + m_dir.path() + QStringLiteral("/no-session-bus"));
    m_process.setProcessEnvironment(environment);
    // With the channels merged, readAll in the loop below returns the server's log (sent to
    // stderr) when it exits early.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // The server stays in the foreground so m_process tracks it, and it never exits when idle. -n
    // skips the default startup script, so the only modules are those listed: the null sink
    // "elsewhere", the socket at m_dir/native with anonymous access, and module-always-sink.
    m_process.start(QStringLiteral("pulseaudio"),
                    {QStringLiteral("--daemonize=no"), QStringLiteral("--system=no"),
                     QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"), QStringLiteral("-n"),
                     QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=stderr"),
                     QStringLiteral("--load=module-null-sink sink_name=elsewhere"),
                     QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=%1")
                         .arg(m_dir.filePath(QStringLiteral("native"))),
                     QStringLiteral("--load=module-always-sink")});
    if (!m_process.waitForStarted(5000)) {
        *error = QStringLiteral("pulseaudio does not start: %1").arg(m_process.errorString());
        return false;
    }
    // Each pass checks that the process still runs, then that it answers, then sleeps 20 ms; the
    // whole wait is limited to 20 s.
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (m_process.state() != QProcess::Running) {
            *error = QStringLiteral("pulseaudio exited: %1").arg(QString::fromLocal8Bit(m_process.readAll()));
            return false;
        }
        // A socket file can remain after a killed server, so the file alone proves nothing, and
        // pactl info must also succeed.
        if (QFileInfo::exists(m_dir.filePath(QStringLiteral("native")))) {
            QProcess pactl;
            pactl.start(QStringLiteral("pactl"), {QStringLiteral("--server=") + address(), QStringLiteral("info")});
            if (pactl.waitForFinished(5000) && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0)
                return warmUp(error);
        }
        QThread::msleep(20);
    }
    *error = QStringLiteral("pulseaudio did not answer within 20 s");
    // A server that runs but never answers is killed here, so a failed start leaves no process
    // behind.
    kill();
    return false;
}

bool PrivatePulseServer::warmUp(QString* error)
{
    // The first recording stream after the server starts takes over a second
    // to deliver sound; pay for that here, not in the test.
    QProcess parecord;
    // Any bytes on stdout within 10 s count as sound delivered; the samples themselves are thrown
    // away.
    parecord.start(QStringLiteral("parecord"),
                   {QStringLiteral("--server=") + address(), QStringLiteral("--raw"),
                    QStringLiteral("--latency-msec=20"), QStringLiteral("-d"), QStringLiteral("elsewhere.monitor")});
    const bool heard = parecord.waitForReadyRead(10000);
    // The stream has done its job once it delivers, so it is killed instead of being asked to
    // stop.
    parecord.kill();
    parecord.waitForFinished(3000);
    if (!heard)
        *error = QStringLiteral("the new server delivers no sound: %1")
                     .arg(QString::fromLocal8Bit(parecord.readAllStandardError()));
    return heard;
}

void PrivatePulseServer::freeze()
{
    // Only while the process runs: processId() is 0 otherwise, and ::kill with pid 0 would signal
    // the test's whole process group.
    if (m_process.state() == QProcess::Running)
        ::kill(static_cast<pid_t>(m_process.processId()), SIGSTOP);
}

void PrivatePulseServer::thaw()
{
    if (m_process.state() == QProcess::Running)
        ::kill(static_cast<pid_t>(m_process.processId()), SIGCONT);
}

void PrivatePulseServer::kill()
{
    // This check lets kill be called twice, for example explicitly and then from the destructor.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    // Waiting reaps the process, so a following start never overlaps with the old server.
    m_process.waitForFinished(5000);
}

} // namespace corvantis::test
