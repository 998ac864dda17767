// Where a take ends on a busy machine, against its keys: the real program
// (a copy of the one given, in a folder of its own) records on message 1024,
// asks for the say on the next 1024 two seconds later, and its take is saved
// with End; the take should last from the first key to 600 ms after the
// second. Run inside scripts/with-desktop:
//
//   scripts/with-desktop build/bin/bench_takeend [--program PATH] [--takes N] [--load-seconds N] [--hold-ms N]
//
// With --hold-ms the program is also stopped (SIGSTOP) for that long as soon
// as its window shows the say, as a much busier machine holds it up.
//
// Under the load that bench_sound's capture figures use (busy loops and
// stress-ng), it prints "name: value unit" lines: how much each take lacks
// of the time between its keys and the tail (negative: it holds more), and
// how much it lacks at its end alone: a tone that begins between the keys
// and lasts beyond the take, timed where it is played (speaker.monitor),
// places the take's last sample in time. Nothing is asserted. Give it an
// older program to compare.
#include "MonitorTap.h"
#include "SoundBenchTools.h"

#include "MachineLoad.h"
#include "Spread.h"
#include "XProbe.h"
#include "sound/wav/WavFileReader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <signal.h>

using namespace corvantis;
using namespace corvantis::bench;

namespace {

constexpr std::array<int, 3> kBlack{0, 0, 0};
constexpr std::array<int, 3> kRed{255, 0, 0};
constexpr std::array<int, 3> kGreen{0, 128, 0};
constexpr int kTailMs = 600;
constexpr int kBetweenKeysMs = 2000;

// Waits, polling every 5 ms, until the window shows the colour; false when
// it did not within the limit.
bool waitForColour(XProbe& x, xcb_window_t window, const std::array<int, 3>& colour, std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (x.pixel(window, 145, 25) != colour) {
        if (Clock::now() > deadline)
            return false;
        runEventLoopFor(std::chrono::milliseconds(5));
    }
    return true;
}

xcb_window_t waitForWindow(XProbe& x)
{
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
        const auto windows = x.windowsOfClass("TFormCorvantis");
        if (windows.size() == 1 && x.isViewable(windows.front()))
            return windows.front();
        runEventLoopFor(std::chrono::milliseconds(50));
    }
    return XCB_WINDOW_NONE;
}

bool pressEnd(xcb_window_t window)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                           QString::number(window), QStringLiteral("key"), QStringLiteral("End")});
    return tool.waitForFinished(30000) && tool.exitCode() == 0;
}

// The take in the scratch recording once End has written it anew; its
// first loud sample in firstLoud.
std::int64_t savedTake(const QString& scratch, const QDateTime& before, std::int64_t* firstLoud)
{
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
        const QFileInfo info(scratch);
        if (info.exists() && info.size() > 50 && info.lastModified() != before) {
            runEventLoopFor(std::chrono::milliseconds(200)); // the rename has happened; let it settle
            try {
                const SampleStore take = WavFileReader::read(scratch);
                *firstLoud = -1;
                std::vector<std::int16_t> block(4096);
                for (std::int64_t at = 0; at < take.size() && *firstLoud < 0; at += 4096) {
                    const std::int64_t n = take.read(at, block.data(), 4096);
                    for (std::int64_t i = 0; i < n; ++i) {
                        if (std::abs(block[static_cast<std::size_t>(i)]) > kLoud) {
                            *firstLoud = at + i;
                            break;
                        }
                    }
                }
                return take.size();
            } catch (const std::exception& error) {
                std::fprintf(stderr, "%s\n", error.what());
                return -1;
            }
        }
        runEventLoopFor(std::chrono::milliseconds(20));
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/corvantis");
    int takes = 20;
    int loadSeconds = 300;
    int holdMs = 0;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--program"))
            program = args[i + 1];
        if (args[i] == QLatin1String("--takes"))
            takes = args[i + 1].toInt();
        if (args[i] == QLatin1String("--load-seconds"))
            loadSeconds = args[i + 1].toInt();
        if (args[i] == QLatin1String("--hold-ms"))
            holdMs = args[i + 1].toInt();
    }

    XProbe x;
    if (!x.isConnected()) {
        std::fprintf(stderr, "no X server: run it inside scripts/with-desktop\n");
        return 1;
    }
    QTemporaryDir folder;
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString copy = folder.filePath(QStringLiteral("corvantis"));
    if (!QFile::copy(program, copy)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(program));
        return 1;
    }
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess recorder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    recorder.setProcessEnvironment(environment);
    recorder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    recorder.start(copy, {});
    const xcb_window_t window = waitForWindow(x);
    if (window == XCB_WINDOW_NONE) {
        std::fprintf(stderr, "the recorder's window did not come\n");
        return 1;
    }
    const QString scratch = runtime.filePath(QStringLiteral("CorvantisTemp.wav"));

    corvantis::test::MachineLoad load;
    QString error;
    if (loadSeconds > 0 && !load.start(4, loadSeconds, &error)) {
        std::fprintf(stderr, "no load: %s\n", qPrintable(error));
        return 1;
    }
    runEventLoopFor(std::chrono::seconds(1));

    MonitorTap tap("speaker.monitor");
    if (!tap.isRunning()) {
        std::fprintf(stderr, "cannot listen to speaker.monitor: %s\n", tap.error().c_str());
        return 1;
    }
    // Begins 300 ms after the window turned red, ends a second after the
    // take should have.
    const std::vector<std::int16_t> sound = toneBurst(0, kBetweenKeysMs + kTailMs + 1000 - 300);
    std::vector<double> againstKeys, againstRed, atEnd;
    for (int take = 0; take < takes; ++take) {
        const QDateTime before = QFileInfo(scratch).lastModified();
        const auto first = Clock::now();
        x.sendClientMessage(window, x.atom("CORVANTIS_WINDOW_MESSAGE"), 32, {1024, 0, 0});
        if (!waitForColour(x, window, kRed, std::chrono::seconds(20))) {
            std::fprintf(stderr, "take %d: the window did not turn red\n", take + 1);
            continue;
        }
        const auto red = Clock::now();
        runEventLoopFor(std::chrono::milliseconds(300));
        tap.clear();
        QProcess pacat;
        pacat.start(QStringLiteral("pacat"),
                    {QStringLiteral("--playback"), QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                     QStringLiteral("--rate=44100"), QStringLiteral("--channels=1"),
                     QStringLiteral("--latency-msec=4000"), QStringLiteral("-d"), QStringLiteral("speaker")});
        pacat.waitForStarted(10000);
        pacat.write(reinterpret_cast<const char*>(sound.data()),
                    static_cast<qint64>(sound.size() * sizeof(std::int16_t)));
        pacat.closeWriteChannel();
        runEventLoopFor(std::chrono::milliseconds(kBetweenKeysMs)
                        - std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - first));
        const auto second = Clock::now();
        x.sendClientMessage(window, x.atom("CORVANTIS_WINDOW_MESSAGE"), 32, {1024, 0, 0});
        if (holdMs > 0 && waitForColour(x, window, kGreen, std::chrono::seconds(20))) {
            const auto pid = static_cast<pid_t>(recorder.processId());
            ::kill(pid, SIGSTOP);
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            ::kill(pid, SIGCONT);
        }
        runEventLoopFor(std::chrono::milliseconds(kTailMs + 100));
        if (!waitForColour(x, window, kBlack, std::chrono::seconds(30)) || !pressEnd(window)) {
            std::fprintf(stderr, "take %d: the say did not end\n", take + 1);
            continue;
        }
        std::int64_t toneInTake = -1;
        const std::int64_t samples = savedTake(scratch, before, &toneInTake);
        pacat.waitForFinished(30000);
        const auto toneHeard = tap.firstLoud(kLoud);
        if (samples < 0) {
            std::fprintf(stderr, "take %d: not saved\n", take + 1);
            continue;
        }
        double endShortfall = std::nan("");
        if (toneHeard && toneInTake >= 0) {
            const double endMs = ms(*toneHeard - first) + static_cast<double>(samples - toneInTake) * 1000.0 / kRate;
            endShortfall = ms(second - first) + kTailMs - endMs;
            atEnd.push_back(endShortfall);
        }
        const double takeMs = static_cast<double>(samples) * 1000.0 / kRate;
        const double dueFromKeys = ms(second - first) + kTailMs;
        const double dueFromRed = ms(second - red) + kTailMs;
        againstKeys.push_back(dueFromKeys - takeMs);
        againstRed.push_back(dueFromRed - takeMs);
        std::fprintf(stderr,
                     "take %d: %.0f ms, keys %.0f ms apart (red after %.0f ms): short by %.0f ms, at its end %.0f ms\n",
                     take + 1, takeMs, ms(second - first), ms(red - first), dueFromKeys - takeMs, endShortfall);
    }
    recorder.terminate();
    recorder.waitForFinished(10000);
    if (againstKeys.empty())
        return 1;
    printFigure("takes", static_cast<double>(againstKeys.size()), "takes");
    printSpread("take_shortfall_keys", againstKeys, "ms");
    printFigure("take_shortfall_keys_worst", *std::max_element(againstKeys.begin(), againstKeys.end()), "ms");
    if (!atEnd.empty()) {
        printSpread("take_end_shortfall", atEnd, "ms");
        printFigure("take_end_shortfall_worst", *std::max_element(atEnd.begin(), atEnd.end()), "ms");
    }
    printSpread("take_shortfall_after_red", againstRed, "ms");
    printFigure("take_shortfall_after_red_worst", *std::max_element(againstRed.begin(), againstRed.end()), "ms");
    std::puts("# shortfall: the first key (or the red window that showed it) to 600 ms after the second key, less the"
              " take saved; negative when the take holds more");
    return 0;
}
