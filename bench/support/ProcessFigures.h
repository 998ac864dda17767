#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>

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

} // namespace corvantis::bench
