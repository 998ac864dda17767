#pragma once

#include "sound/contract/RecordingFormat.h"
#include "sound/contract/SampleStore.h"
#include "sound/wav/WavFileWriter.h"

#include <QEventLoop>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

// What the sound benchmarks share: their clock in milliseconds, an event
// loop that sleeps (so that idle figures stay idle), tone bursts and WAV
// files of them.
namespace corvantis::bench {

using Clock = std::chrono::steady_clock;
inline constexpr int kRate = recording::kSampleRate;
// A sample louder than this, on the speaker's monitor, is sound heard.
inline constexpr int kLoud = 2000;

inline double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Runs the event loop for a while, sleeping between events.
inline void runEventLoopFor(std::chrono::milliseconds time)
{
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

// Silence, then a sine tone at a level well above the loudness thresholds.
inline std::vector<std::int16_t> toneBurst(int silenceMs, int toneMs, double frequency = 1000.0)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(kRate * silenceMs / 1000), 0);
    const int n = kRate * toneMs / 1000;
    for (int i = 0; i < n; ++i)
        samples.push_back(static_cast<std::int16_t>(12000 * std::sin(2 * std::numbers::pi * frequency * i / kRate)));
    return samples;
}

// Writes the samples as the program's WAV file; the path back, the error on
// stderr.
inline QString writeWav(const QString& path, const std::vector<std::int16_t>& samples)
{
    SampleStore store;
    store.append(samples.data(), static_cast<std::int64_t>(samples.size()));
    const QString error = WavFileWriter::write(path, store);
    if (!error.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(error));
    return path;
}

} // namespace corvantis::bench
