#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace corvantis::test {

// A PulseAudio server of the test's own, apart from the desktop's, with one
// null sink, that the test can kill and start again at the same address.
class PrivatePulseServer {
public:
    PrivatePulseServer() = default;
    ~PrivatePulseServer();
    PrivatePulseServer(const PrivatePulseServer&) = delete;
    PrivatePulseServer& operator=(const PrivatePulseServer&) = delete;

    // Starts it and returns once it answers; false with the reason.
    bool start(QString* error);
    // Kills it at once (SIGKILL), as a crash would.
    void kill();
    // Stops it (SIGSTOP) and lets it go on (SIGCONT): a server that falls
    // behind, as on a machine under load, with every request kept waiting.
    void freeze();
    void thaw();
    // The value for PULSE_SERVER.
    QString address() const;

private:
    bool warmUp(QString* error);

    QTemporaryDir m_dir;
    QProcess m_process;
};

} // namespace corvantis::test
