#pragma once

#include "EventLoopWaits.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

#include <chrono>

#include <unistd.h>

namespace corvantis::bench {

// The first number of a line of /proc/self/status ("VmRSS:", "RssAnon:",
// "Threads:"), or -1.
inline long statusField(const char* name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray wanted(name);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(wanted))
            return line.mid(wanted.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Resident memory in KiB: all of it, and the part that is the process's own
// (heap, stacks; without the pages of libraries and mapped files).
inline long residentKiB()
{
    return statusField("VmRSS:");
}
inline long anonymousResidentKiB()
{
    return statusField("RssAnon:");
}

inline long openDescriptors()
{
    return static_cast<long>(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

// CPU seconds another process has used (user and system), from /proc; -1
// when they cannot be read.
inline double cpuSecondsOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The fields after the command's closing parenthesis; utime and stime
    // are the 14th and 15th of the whole line.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

// The share of a core another process uses while this one runs its event
// loop for the given time, in per cent; -1 when its CPU time cannot be read.
inline double cpuPercentOver(qint64 pid, std::chrono::milliseconds time)
{
    const double before = cpuSecondsOf(pid);
    const auto start = Clock::now();
    runFor(time, 5);
    const double after = cpuSecondsOf(pid);
    if (before < 0 || after < 0)
        return -1;
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    return 100.0 * (after - before) / elapsed;
}

} // namespace corvantis::bench
