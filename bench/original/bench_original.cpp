// What hearing the original costs, on the real device, inside
// scripts/with-desktop:
//
//   scripts/with-desktop build/bin/bench_original [--idle-seconds N] [--cycles N]
//
// Prints "name: value unit" lines; nothing is asserted. Idle figures are
// taken with the option off (the peer) and on, in the same run: on the
// desktop's server, whose speaker a silent 10 ms stream keeps busy (so its
// monitor delivers at that pace, whatever we ask), and on a quiet server of
// the benchmark's own where nothing else plays; the time to
// the first sound of a say is taken on speaker.monitor by a low-latency tap,
// for a say with an original and for the take alone.
#include "MonitorTap.h"
#include "SoundBenchTools.h"

#include "PrivatePulseServer.h"
#include "ProcessCpuTime.h"
#include "Spread.h"
#include "sound/contract/RecordingFormat.h"
#include "sound/contract/SampleStore.h"
#include "sound/pulse/PulseSoundDevice.h"
#include "sound/wav/WavFileWriter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

using namespace corvantis;
using namespace corvantis::bench;
using test::processCpuSeconds;

namespace {

// Plays sound into the speaker with pacat, as another program on the desktop.
bool playIntoSpeaker(const std::vector<std::int16_t>& sound)
{
    QProcess pacat;
    pacat.start(QStringLiteral("pacat"),
                {QStringLiteral("--playback"), QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                 QStringLiteral("--rate=44100"), QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=50"),
                 QStringLiteral("-d"), QStringLiteral("speaker")});
    if (!pacat.waitForStarted(5000))
        return false;
    pacat.write(reinterpret_cast<const char*>(sound.data()), static_cast<qint64>(sound.size() * 2));
    pacat.closeWriteChannel();
    while (pacat.state() != QProcess::NotRunning)
        runEventLoopFor(std::chrono::milliseconds(5));
    return pacat.exitCode() == 0;
}

long contextSwitches()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

// CPU and wakeups of the idle program (device open, nothing played).
void benchIdle(PulseSoundDevice& device, bool hearing, int seconds, double* cpuPercent, double* wakeups)
{
    device.setHearOriginal(hearing);
    runEventLoopFor(std::chrono::milliseconds(2000)); // the stream settles
    const double cpu = processCpuSeconds();
    const long switches = contextSwitches();
    const auto start = Clock::now();
    runEventLoopFor(std::chrono::seconds(seconds));
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    *cpuPercent = 100.0 * (processCpuSeconds() - cpu) / elapsed;
    *wakeups = static_cast<double>(contextSwitches() - switches) / elapsed;
}

// Idle figures with the option off (the peer) and on, each name after the
// prefix; the device is left with the option off.
void benchIdleBoth(PulseSoundDevice& device, const std::string& prefix, int seconds)
{
    double offCpu = 0, offWakeups = 0, onCpu = 0, onWakeups = 0;
    benchIdle(device, false, seconds, &offCpu, &offWakeups);
    benchIdle(device, true, seconds, &onCpu, &onWakeups);
    printFigure((prefix + "idle_cpu_option_off").c_str(), offCpu, "%");
    printFigure((prefix + "idle_cpu_option_on").c_str(), onCpu, "%");
    printFigure((prefix + "idle_wakeups_option_off").c_str(), offWakeups, "/s");
    printFigure((prefix + "idle_wakeups_option_on").c_str(), onWakeups, "/s");
    printFigure((prefix + "idle_wakeups_ratio_on_to_off").c_str(), offWakeups > 0 ? onWakeups / offWakeups : 0.0, "x");
    printFigure((prefix + "memory_ring").c_str(), static_cast<double>(device.originalBytesHeld()) / 1024.0, "KiB");
    device.setHearOriginal(false);
}

// From play() to the first loud sample heard on the monitor.
double firstSoundMs(PulseSoundDevice& device, MonitorTap& tap)
{
    tap.clear();
    runEventLoopFor(std::chrono::milliseconds(100));
    tap.clear();
    device.seek(0);
    const auto start = Clock::now();
    device.play();
    while (!tap.firstLoud(kLoud) && Clock::now() - start < std::chrono::seconds(5))
        runEventLoopFor(std::chrono::milliseconds(1));
    const auto heard = tap.firstLoud(kLoud);
    // The rest of the say plays out.
    while (device.mode() == PlayerMode::Playing && Clock::now() - start < std::chrono::seconds(30))
        runEventLoopFor(std::chrono::milliseconds(10));
    return heard ? ms(*heard - start) : -1.0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    int idleSeconds = 60;
    int cycles = 10;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--idle-seconds"))
            idleSeconds = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--cycles"))
            cycles = args[i + 1].toInt();
    }

    QTemporaryDir dir;
    const QString templatePath = writeWav(dir.filePath(QStringLiteral("template.wav")), {0, 0, 0});
    // The take alone begins as an original does: 30 ms of quiet, then sound.
    const QString takePath = writeWav(dir.filePath(QStringLiteral("take.wav")), toneBurst(30, 300, 1000));

    PulseSoundDevice device;
    device.setFileName(templatePath);
    device.open();

    benchIdleBoth(device, "", idleSeconds);

    {
        // Nothing else plays on this server: the output runs at the pace
        // that the monitor's stream asks for.
        test::PrivatePulseServer quiet;
        QString error;
        if (quiet.start(&error)) {
            const QByteArray desktopServer = qgetenv("PULSE_SERVER");
            qputenv("PULSE_SERVER", quiet.address().toLocal8Bit());
            {
                PulseSoundDevice quietDevice;
                quietDevice.setFileName(templatePath);
                quietDevice.open();
                benchIdleBoth(quietDevice, "quiet_server_", idleSeconds);
            }
            if (desktopServer.isNull())
                qunsetenv("PULSE_SERVER");
            else
                qputenv("PULSE_SERVER", desktopServer);
        } else {
            std::fprintf(stderr, "no quiet server: %s\n", qPrintable(error));
        }
    }
    device.setHearOriginal(true);

    MonitorTap tap("speaker.monitor");
    if (!tap.isRunning()) {
        std::fprintf(stderr, "no tap on speaker.monitor: %s\n", tap.error().c_str());
        return 1;
    }
    std::vector<double> withOriginal, takeAlone;
    for (int i = 0; i < cycles; ++i) {
        // An utterance on the desktop, a pause, then a silent take.
        playIntoSpeaker(toneBurst(0, 2000, 700));
        runEventLoopFor(std::chrono::milliseconds(500));
        device.setFileName(templatePath);
        device.open();
        device.record();
        runEventLoopFor(std::chrono::milliseconds(300));
        device.stop();
        if (i == 0)
            printFigure("memory_ring_and_2s_original", static_cast<double>(device.originalBytesHeld()) / 1024.0, "KiB");
        withOriginal.push_back(firstSoundMs(device, tap));

        // The peer: a say of the take alone, beginning as the original does.
        device.setHearOriginal(false);
        device.setFileName(takePath);
        device.open();
        takeAlone.push_back(firstSoundMs(device, tap));
        device.setHearOriginal(true);
        runEventLoopFor(std::chrono::milliseconds(500));
    }
    printSpread("say_to_original_first_sound", withOriginal, "ms");
    printSpread("say_to_take_first_sound_without_original", takeAlone, "ms");
    const double peer = bench::percentile(takeAlone, 0.5);
    printFigure("say_to_first_sound_ratio", peer > 0 ? bench::percentile(withOriginal, 0.5) / peer : 0.0, "x");
    device.setHearOriginal(false);
    device.close();
    return 0;
}
