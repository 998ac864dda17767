/*
 * Measures, once per cycle, the milliseconds from starting a new parecord on mic to its first
 * bytes on standard output.
 */
#include "ParecordOnset.h"

#include <QProcess>

#include <chrono>
#include <cstdio>

namespace corvantis::bench {

std::vector<double> parecordOnsets(int cycles)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> onsets;
    for (int i = 0; i < cycles; ++i) {
        QProcess process;
        const auto start = Clock::now();
        process.start(QStringLiteral("parecord"),
                      {QStringLiteral("--raw"), QStringLiteral("--format=s16le"), QStringLiteral("--rate=44100"),
                       QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20"), QStringLiteral("-d"),
                       QStringLiteral("mic")});
        // Three seconds without data ends the whole run: the process is killed and reaped, and the
        // onsets already measured are dropped.
        if (!process.waitForReadyRead(3000)) {
            std::fprintf(stderr, "parecord gave no data\n");
            process.kill();
            process.waitForFinished();
            return {};
        }
        onsets.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        // Each parecord is asked to end and given up to 3 s before the next cycle starts another.
        process.terminate();
        process.waitForFinished(3000);
    }
    return onsets;
}

} // namespace corvantis::bench
