// Record/say cycles without end, as a long lesson runs them, inside
// scripts/with-desktop:
//
//   scripts/with-desktop build/bin/bench_soak [--cycles N] [--record-ms M]
//
// The program is built here as main() builds it, with the real sound device,
// and driven by message 1024 sent over an X connection of our own, as a
// click helper sends it. Each cycle starts a recording (the window turns
// red), records for a while a tone that plays into the speaker all along,
// then asks for the say and waits for the window to turn black again, which
// it does once the playback has ended. A cycle whose colour does not come
// within 10 s is stuck; it is ended with Stop1 and the run goes on.
//
// Prints "name: value unit" lines at the start, every 500 cycles and at the
// end: cycles done, stuck cycles, resident memory, open descriptors and
// threads; nothing is asserted.

#include "Arguments.h"
#include "EventLoopWaits.h"
#include "ProcessFigures.h"
#include "QuietProgram.h"
#include "SenderConnection.h"
#include "app/MainWindow.h"
#include "app/Program.h"
#include "command/CommandTable.h"
#include "common/WindowProtocol.h"
#include "platform/X11WindowServices.h"
#include "recorder/Activity.h"
#include "recorder/ActivityDisplay.h"
#include "sound/pulse/PulseSoundDevice.h"

#include <QApplication>
#include <QProcess>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <memory>

using namespace corvantis;
using bench::Clock;
using bench::runFor;
using bench::spinUntil;

namespace {

// The waits look at the colour every 5 ms: often enough for a cycle that
// lasts more than a second.
constexpr int kSliceMs = 5;

struct Tally {
    int done = 0;
    int stuck = 0;
};

void printFigures(const char* when, const Tally& tally, int errors)
{
    std::printf("# %s\n", when);
    std::printf("cycles_done: %d cycles\n", tally.done);
    std::printf("stuck_cycles: %d cycles\n", tally.stuck);
    std::printf("errors_reported: %d errors\n", errors);
    std::printf("resident_memory: %.1f MiB\n", static_cast<double>(bench::residentKiB()) / 1024.0);
    std::printf("anonymous_resident_memory: %.1f MiB\n", static_cast<double>(bench::anonymousResidentKiB()) / 1024.0);
    std::printf("open_descriptors: %ld descriptors\n", bench::openDescriptors());
    std::printf("threads: %ld threads\n", bench::statusField("Threads:"));
    std::fflush(stdout);
}

// A tone into the speaker for as long as the run lasts: sox makes it, pacat
// plays it, piped from one to the other without a shell.
struct Tone {
    QProcess source;
    QProcess player;

    bool start(int seconds)
    {
        source.setStandardOutputProcess(&player);
        source.start(QStringLiteral("sox"),
                     {QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-r"),
                      QStringLiteral("44100"), QStringLiteral("-e"), QStringLiteral("signed"), QStringLiteral("-b"),
                      QStringLiteral("16"), QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-"),
                      QStringLiteral("synth"), QString::number(seconds), QStringLiteral("sine"), QStringLiteral("600"),
                      QStringLiteral("vol"), QStringLiteral("0.25")});
        player.start(QStringLiteral("pacat"),
                     {QStringLiteral("--playback"), QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                      QStringLiteral("--rate=44100"), QStringLiteral("--channels=1"),
                      QStringLiteral("--latency-msec=20"), QStringLiteral("-d"), QStringLiteral("speaker")});
        return source.waitForStarted(5000) && player.waitForStarted(5000);
    }
    ~Tone()
    {
        for (QProcess* process : {&source, &player}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(3000);
            }
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const int cycles = bench::intOption("--cycles", 2000, 1);
    const int recordMs = bench::intOption("--record-ms", 100, 0);

    const auto windows = X11WindowServices::forApplication();
    if (!windows) {
        std::fprintf(stderr, "bench_soak needs an X display\n");
        return 1;
    }
    // The sender: a connection of its own, as another program has.
    const bench::SenderConnection senderConnection("bench_soak");
    X11WindowServices sender(senderConnection.get(), senderConnection.screen());

    PulseSoundDevice device;
    bench::QuietProgram quiet(device, *windows);
    Program& program = quiet.program();
    const bench::CountingReporter& reporter = quiet.reporter;
    // The program receives message 1024 itself.
    MainWindow& window = program.window();
    window.show();
    runFor(std::chrono::milliseconds(500), kSliceMs);

    Tone tone;
    // Long enough for the slowest run; it ends with the benchmark.
    if (!tone.start(cycles * 10 + 60)) {
        std::fprintf(stderr, "bench_soak cannot play a tone into the speaker (sox, pacat)\n");
        return 1;
    }

    const WindowMessage toggle{protocol::kRecordSayMessage, 0, 0};
    const auto activityIs = [&program](Activity activity) { return program.activityDisplay().activity() == activity; };
    const auto sendToggle = [&] { sender.postMessage(static_cast<WindowId>(window.winId()), toggle); };

    Tally tally;
    printFigures("start", tally, reporter.count);
    const auto started = Clock::now();
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        sendToggle();
        bool ok = spinUntil([&] { return activityIs(Activity::Recording); }, std::chrono::seconds(10), kSliceMs);
        if (ok) {
            runFor(std::chrono::milliseconds(recordMs), kSliceMs);
            sendToggle();
            ok = spinUntil([&] { return activityIs(Activity::Saying); }, std::chrono::seconds(10), kSliceMs)
                 && spinUntil([&] { return activityIs(Activity::Idle); }, std::chrono::seconds(10), kSliceMs);
        }
        if (!ok) {
            ++tally.stuck;
            program.commands().stop.execute();
            spinUntil([&] { return activityIs(Activity::Idle); }, std::chrono::seconds(10), kSliceMs);
        }
        tally.done = cycle;
        if (cycle % 500 == 0 && cycle != cycles)
            printFigures(qPrintable(QStringLiteral("after %1 cycles").arg(cycle)), tally, reporter.count);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    printFigures("end", tally, reporter.count);
    std::printf("cycle_time_mean: %.1f ms\n", tally.done ? 1000.0 * seconds / tally.done : 0.0);
    return 0;
}
