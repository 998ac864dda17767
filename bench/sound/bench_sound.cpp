// Sound benchmarks of the real device, run inside scripts/with-desktop:
//
//   scripts/with-desktop build/bin/bench_sound [--memory-seconds N] [--load-seconds N] [--cycles N]
//
// Prints "name: value unit" lines; nothing is asserted. The sound that the
// device plays is timed on speaker.monitor by a low-latency tap of our own;
// what the device records comes from mic, which hears the speaker.
#include "MonitorTap.h"
#include "ParecordOnset.h"
#include "SoundBenchTools.h"

#include "MachineLoad.h"
#include "ProcessCpuTime.h"
#include "Spread.h"
#include "sound/contract/RecordingFormat.h"
#include "sound/contract/SampleStore.h"
#include "sound/pulse/PulseSoundDevice.h"
#include "sound/wav/WavFileWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <thread>
#include <vector>

using namespace corvantis;
using namespace corvantis::bench;
using test::processCpuSeconds;

namespace {

// Runs the event loop, looking at the device's mode every millisecond, until
// it reports Stopped; returns when it first did.
Clock::time_point waitForStopped(SoundDevice& device, std::chrono::seconds limit)
{
    QEventLoop loop;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    Clock::time_point stoppedAt{};
    const Clock::time_point deadline = Clock::now() + limit;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        // The deadline ends the wait the same way, so a device that never stops returns a time
        // just past the deadline, which callers use like any other.
        if (device.mode() == PlayerMode::Stopped || Clock::now() > deadline) {
            stoppedAt = Clock::now();
            loop.quit();
        }
    });
    // A 1 ms precise timer bounds how late the stop is seen; a coarse timer could fire later by a
    // share of its interval.
    poll.start(1);
    loop.exec();
    return stoppedAt;
}

volatile unsigned g_modeSink; // keeps the queried modes alive

// Gives the average nanoseconds per mode() call over 20 million calls. Each mode is added to sink
// and the sum is stored in g_modeSink, so the calls' results are used and the loop's work is kept.
void benchModeCost(PulseSoundDevice& concrete, const char* name)
{
    // Through a pointer the compiler cannot see through, as callers do.
    SoundDevice* volatile device = &concrete;
    constexpr int kCalls = 20'000'000;
    unsigned sink = 0;
    const auto start = Clock::now();
    for (int i = 0; i < kCalls; ++i)
        sink += static_cast<unsigned>(device->mode());
    const auto elapsed = Clock::now() - start;
    printFigure(name, std::chrono::duration<double, std::nano>(elapsed).count() / kCalls, "ns");
    g_modeSink = sink;
}

// Each cycle opens the template and waits 50 ms. It then times record() itself, and the time from
// before record() until recordingLength() first grows (onset). After 100 ms more it times stop().
// A refused record() ends this benchmark with nothing printed, the parecord figures included.
void benchOnset(PulseSoundDevice& device, const QString& templatePath, int cycles)
{
    std::vector<double> onset, recordCall, stopCall;
    for (int i = 0; i < cycles; ++i) {
        device.setFileName(templatePath);
        device.open();
        runEventLoopFor(std::chrono::milliseconds(50));
        const auto start = Clock::now();
        device.record();
        recordCall.push_back(ms(Clock::now() - start));
        if (device.mode() != PlayerMode::Recording) {
            std::fprintf(stderr, "record refused: %s\n", qPrintable(device.lastError()));
            return;
        }
        // The device hands captured sound over on its timer; spin the event
        // loop so that the first hand-over is seen when it happens.
        while (device.recordingLength() == 0 && Clock::now() - start < std::chrono::seconds(3))
            QCoreApplication::processEvents();
        onset.push_back(ms(Clock::now() - start));
        runEventLoopFor(std::chrono::milliseconds(100));
        const auto stopStart = Clock::now();
        device.stop();
        stopCall.push_back(ms(Clock::now() - stopStart));
    }
    printSpread("onset", onset, "ms");
    printSpread("record_call", recordCall, "ms");
    printSpread("stop_recording_call", stopCall, "ms");

    // The same number of parecord starts gives the comparison. The ratio is of medians: e.g. 40 ms
    // for the device over 80 ms for parecord prints 0.5 x.
    const std::vector<double> parecord = bench::parecordOnsets(cycles);
    // Without parecord data only its lines are skipped; the device's own spreads are already
    // printed.
    if (parecord.empty())
        return;
    printSpread("onset_parecord", parecord, "ms");
    printFigure("onset_ratio_to_parecord", percentile(onset, 0.5) / percentile(parecord, 0.5), "x");
}

// Each cycle opens the 300 ms tone, waits 100 ms, clears the tap and plays. It times play()
// itself, play() to the first loud sample on speaker.monitor, and the last loud sample to when
// mode() turned Stopped. Clearing first keeps each cycle's search to its own sound.
void benchPlayback(PulseSoundDevice& device, const QString& tonePath, int cycles)
{
    MonitorTap tap("speaker.monitor");
    if (!tap.isRunning()) {
        std::fprintf(stderr, "cannot listen to speaker.monitor: %s\n", tap.error().c_str());
        return;
    }
    std::vector<double> sayStart, sayHeard, endDetection, openCall;
    for (int i = 0; i < cycles; ++i) {
        device.setFileName(tonePath);
        const auto openStart = Clock::now();
        device.open();
        openCall.push_back(ms(Clock::now() - openStart));
        runEventLoopFor(std::chrono::milliseconds(100));
        tap.clear();
        const auto start = Clock::now();
        device.play();
        sayStart.push_back(ms(Clock::now() - start));
        const Clock::time_point stopped = waitForStopped(device, std::chrono::seconds(5));
        runEventLoopFor(std::chrono::milliseconds(150)); // let the tap hear the rest
        const auto first = tap.firstLoud(kLoud);
        const auto last = tap.lastLoud(kLoud);
        // Such a cycle adds no say_heard or end_detection value, so those spreads can hold fewer
        // values than there were cycles.
        if (!first || !last) {
            std::fprintf(stderr, "the tone was not heard on speaker.monitor\n");
            continue;
        }
        sayHeard.push_back(ms(*first - start));
        // Both times are on the steady clock, and the tap's times are already moved back by the
        // stream's latency, so the two compare directly.
        endDetection.push_back(ms(stopped - *last));
    }
    printSpread("open_call", openCall, "ms");
    printSpread("say_start", sayStart, "ms");
    printSpread("say_heard", sayHeard, "ms");
    printSpread("end_detection", endDetection, "ms");
    printFigure("end_detection_min", percentile(endDetection, 0.0001), "ms");
    std::puts("# end_detection: last tone sample on speaker.monitor to mode() Stopped, polled every 1 ms;"
              " the controller's 50 ms poll comes on top");
}

// CPU that this process spends with a recording open and nothing happening.
void benchIdleCpu(PulseSoundDevice& device, const QString& templatePath)
{
    device.setFileName(templatePath);
    device.open();
    const double before = processCpuSeconds();
    runEventLoopFor(std::chrono::seconds(3));
    // CPU seconds over 3 s of wall time, times 100, give a share of one core: 0.03 s used prints
    // 1%.
    printFigure("idle_cpu", (processCpuSeconds() - before) / 3.0 * 100.0, "%");
    device.close();
}

// Lets a running recording go on for seconds, second by second, so that a
// stretch where capture stalls shows: the seconds that added less than half
// a second of sound, each noted on stderr.
int recordSecondBySecond(PulseSoundDevice& device, int seconds)
{
    int stalls = 0;
    std::int64_t before = 0;
    for (int second = 1; second <= seconds; ++second) {
        runEventLoopFor(std::chrono::seconds(1));
        const std::int64_t now = device.recordingLength();
        // A second counts as stalled when it added fewer than kRate/2 samples; at a rate of 44100
        // Hz that is 22050, half a second of sound.
        if (now - before < kRate / 2) {
            ++stalls;
            std::fprintf(stderr, "capture stalled in second %d: %.3f s recorded in all\n", second,
                         static_cast<double>(now) / kRate);
        }
        before = now;
    }
    return stalls;
}

// A long recording on a busy machine (busy loops and stress-ng), with
// parecord recording the same input meanwhile: how much sound each kept of
// the wall time.
void benchCaptureUnderLoad(PulseSoundDevice& device, const QString& templatePath, int seconds)
{
    corvantis::test::MachineLoad load;
    QString error;
    // Without the load there is nothing to measure under it, so the benchmark returns before
    // recording.
    if (!load.start(4, seconds + 30, &error)) {
        std::fprintf(stderr, "no load: %s\n", qPrintable(error));
        return;
    }
    // One second lets the load take hold before anything records.
    runEventLoopFor(std::chrono::seconds(1));
    QTemporaryDir dir;
    QProcess parecord;
    // parecord writes the same mic to a raw file from before the device records until after it
    // stops, so it covers at least as much wall time.
    parecord.start(QStringLiteral("parecord"),
                   {QStringLiteral("--raw"), QStringLiteral("--format=s16le"), QStringLiteral("--rate=44100"),
                    QStringLiteral("--channels=1"), QStringLiteral("-d"), QStringLiteral("mic"),
                    dir.filePath(QStringLiteral("parecord.raw"))});
    parecord.waitForStarted(5000);
    device.setFileName(templatePath);
    device.open();
    const auto start = Clock::now();
    device.record();
    const int stalls = recordSecondBySecond(device, seconds);
    device.stop();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    parecord.terminate();
    parecord.waitForFinished(5000);
    const double ours = static_cast<double>(device.recordingLength()) / kRate;
    // Raw s16 mono bytes divided by two give samples, and divided by kRate give seconds: e.g.
    // 10,584,000 bytes at 44100 Hz is 120 s. A missing file has size 0.
    const double theirs =
        static_cast<double>(QFileInfo(dir.filePath(QStringLiteral("parecord.raw"))).size()) / 2.0 / kRate;
    printFigure("loaded_capture_wall", wall, "s");
    printFigure("loaded_capture_kept", ours, "s");
    printFigure("loaded_capture_kept_parecord", theirs, "s");
    // 1.0 means the device kept one second of sound per second of wall time.
    printFigure("loaded_capture_ratio_to_wall", ours / wall, "x");
    // If parecord wrote nothing this would divide by zero, so that ratio is left out.
    if (theirs > 0)
        printFigure("loaded_capture_ratio_to_parecord", ours / theirs, "x");
    printFigure("loaded_capture_stalled_seconds", stalls, "s");
    device.close();
}

void benchMemory(PulseSoundDevice& device, const QString& templatePath, int seconds)
{
    device.setFileName(templatePath);
    device.open();
    // glibc's mallinfo2: bytes in use in heap chunks plus bytes in mmapped blocks, so large
    // buffers allocated outside the heap count too.
    const std::size_t heapBefore = mallinfo2().uordblks + mallinfo2().hblkhd;
    device.record();
    printFigure("capture_stalled_seconds", recordSecondBySecond(device, seconds), "s");
    if (device.mode() != PlayerMode::Recording)
        std::fprintf(stderr, "the recording ended early: %s\n", qPrintable(device.lastError()));
    device.stop();
    const std::size_t heapAfter = mallinfo2().uordblks + mallinfo2().hblkhd;
    // Two bytes per 16-bit sample: the sound's raw size.
    const double soundBytes = static_cast<double>(device.recordingLength()) * 2.0;
    if (soundBytes <= 0) {
        std::fprintf(stderr, "nothing was recorded: %s\n", qPrintable(device.lastError()));
        return;
    }
    const double minutes = static_cast<double>(device.recordingLength()) / kRate / 60.0;
    printFigure("recorded", static_cast<double>(device.recordingLength()) / kRate, "s");
    // Bytes the device holds per minute recorded, in millions. The ratio below divides by the raw
    // size, so 1.0 means it holds just the samples and more means overhead.
    printFigure("memory_per_minute", static_cast<double>(device.recordingBytesHeld()) / minutes / 1e6, "MB");
    printFigure("memory_per_minute_ratio", static_cast<double>(device.recordingBytesHeld()) / soundBytes, "x");
    // The heap may shrink; the check keeps the unsigned subtraction from wrapping.
    if (heapAfter > heapBefore)
        printFigure("heap_growth_ratio", static_cast<double>(heapAfter - heapBefore) / soundBytes, "x");
    device.close();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int memorySeconds = 60;
    int loadSeconds = 120;
    int cycles = 30;
    const QStringList args = app.arguments();
    // i + 1 < size means an option given last without a value is ignored, and any other argument
    // is skipped. toInt gives 0 for text that is not a number, which turns the memory and load
    // benchmarks off.
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--memory-seconds"))
            memorySeconds = args[i + 1].toInt();
        if (args[i] == QLatin1String("--load-seconds"))
            loadSeconds = args[i + 1].toInt();
        if (args[i] == QLatin1String("--cycles"))
            cycles = args[i + 1].toInt();
    }

    QTemporaryDir dir;
    // A template of three silent samples gives open() a file before each recording.
    const QString templatePath = writeWav(dir.filePath(QStringLiteral("template.wav")), {0, 0, 0});
    // 300 ms of tone with no silence before it.
    const QString tonePath = writeWav(dir.filePath(QStringLiteral("tone.wav")), toneBurst(0, 300));

    PulseSoundDevice device;
    // Queried before any open, to compare with the cost once the device is open.
    benchModeCost(device, "mode_query_closed");
    // A DeviceNotOpenError from any benchmark ends the run here with its message and exit code 1;
    // the benchmarks after it don't run.
    try {
        device.setFileName(templatePath);
        const auto start = Clock::now();
        // The first open is timed on its own, as open_first_call.
        device.open();
        printFigure("open_first_call", ms(Clock::now() - start), "ms");
        benchModeCost(device, "mode_query");
        device.close();
        benchOnset(device, templatePath, cycles);
        benchPlayback(device, tonePath, cycles);
        benchIdleCpu(device, templatePath);
        if (memorySeconds > 0)
            benchMemory(device, templatePath, memorySeconds);
        if (loadSeconds > 0)
            benchCaptureUnderLoad(device, templatePath, loadSeconds);
    } catch (const DeviceNotOpenError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
