/*
 * Points this process's PULSE_SERVER at a private server while the object lives, so the server can
 * be killed once recording reaches a given sample count.
 */
#include "LosableSoundServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace corvantis::test {

LosableSoundServer::LosableSoundServer()
{
    environment_.set("PULSE_SERVER", QFile::encodeName(server_.address()));
}

std::int64_t LosableSoundServer::killOnceRecorded(const std::function<std::int64_t()>& recorded, std::int64_t samples)
{
    const QDeadlineTimer deadline(10000);
    std::int64_t now = recorded();
    while (now < samples) {
        if (deadline.hasExpired())
            return -1;
        // Each round handles events for up to 10 ms and then sleeps 5 ms, so queued work can
        // advance recorded() between checks.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
        now = recorded();
    }
    server_.kill();
    return now;
}

} // namespace corvantis::test
