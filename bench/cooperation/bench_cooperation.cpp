// Benchmark of the recorder's side of the cooperation, run inside
// scripts/with-desktop:
//
//   bench_cooperation [BIN_DIR]
//
// BIN_DIR holds corvantis and the two click helpers (default: this
// program's folder). Prints "name: value unit" lines, with the goal where
// there is one; nothing is asserted.
//
//   pagedown_to_message_1025  a real PageDown (XTEST) in the running
//                             recorder, a copy of BIN_DIR/corvantis, to the
//                             receipt of the next-sentence message at a
//                             reader window of class TMirdel; median, min
//                             and max of 100
//   refresh_both_options      one refresh of the click options with both
//                             ticked: the markers, and the start of each
//                             helper through the desktop shell (posix_spawn,
//                             each child collected); median, min and max of
//                             20; the same without the starts, and as a
//                             peer the same two starts by bare posix_spawn

#include "BenchDisplay.h"
#include "RunningRecorder.h"

#include "app/CommandDefinitions.h"
#include "command/CommandTable.h"
#include "cooperation/ClickHelperOptions.h"
#include "cooperation/MarkerWindow.h"
#include "platform/DesktopShell.h"
#include "platform/X11WindowServices.h"

#include <QApplication>
#include <QElapsedTimer>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using namespace corvantis;
using namespace corvantis::bench;

namespace {

constexpr const char* kBench = "bench_cooperation";
constexpr std::uint32_t kNextSentence = 1025;
constexpr std::uint32_t kPageDownKeysym = 0xff56; // XK_Next
constexpr double kGoalPageDownMs = 2.0;
constexpr double kGoalRefreshMs = 5.0;

void pageDownToReader(const QString& binDir)
{
    BenchDisplay x(kBench);
    const xcb_window_t reader = x.createWindow("TMirdel", 0, 0, 100, 100, false);
    RunningRecorder recorder(kBench, binDir);
    recorder.waitUntilActive(x);

    const xcb_keycode_t pageDown = x.keycodeOf(kPageDownKeysym);
    if (pageDown == 0)
        fail(kBench, "no key code for PageDown");
    std::vector<double> times;
    for (int i = 0; i < 101; ++i) {
        const auto start = Clock::now();
        x.pressKey(pageDown);
        if (!x.waitForMessage(reader, kNextSentence, 5000))
            fail(kBench, "PageDown brought no message 1025");
        // The first includes the recorder's first key handling: a warm-up.
        if (i > 0)
            times.push_back(msSince(start));
    }
    const Spread spread = spreadOf(times);
    printSpreadAgainstGoal("pagedown_to_message_1025", spread, kGoalPageDownMs);
}

// Lets the event loop run until the helpers that a refresh started have
// ended and been collected, but for those that stay (the first start of
// each serves, later ones end at once), so that one refresh's helpers do
// not run beside the next refresh; at most 5 s.
void settleHelpers(const DesktopShell& shell, int staying)
{
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (shell.watchedChildren() > staying && Clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

// Median, min and max of 20 refreshes, after one that shows the markers
// and starts the helpers that stay.
Spread timeRefreshes(ClickHelperOptions& options, const DesktopShell& shell)
{
    options.refresh();
    QThread::msleep(500);
    QCoreApplication::processEvents();
    const int staying = shell.watchedChildren();
    std::vector<double> times;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer clock;
        clock.start();
        options.refresh();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        settleHelpers(shell, staying);
    }
    return spreadOf(times);
}

void refreshBothOptions(const QString& binDir)
{
    const auto windows = X11WindowServices::forApplication();
    CommandTable table;
    const Commands commands = defineCommands(table);
    commands.middleButtonOption.setChecked(true);
    commands.rightButtonOption.setChecked(true);
    MarkerWindow middle(MarkerWindow::middleClassName(), MarkerWindow::middleCaption(), *windows);
    MarkerWindow right(MarkerWindow::rightClassName(), MarkerWindow::rightCaption(), *windows);
    DesktopShell shell;
    ClickHelperOptions options(
        commands,
        {binDir + QStringLiteral("/MiddleClickForCorvantis"), binDir + QStringLiteral("/RightClickForCorvantis")},
        shell, &middle, &right, [] {});
    options.startTimer().stop();
    const Spread spread = timeRefreshes(options, shell);
    printSpreadAgainstGoal("refresh_both_options", spread, kGoalRefreshMs, 2);

    // The same refresh with helper files that are not there: the markers
    // and the focus alone, no start.
    ClickHelperOptions withoutFiles(commands, {binDir + QStringLiteral("/none-m"), binDir + QStringLiteral("/none-r")},
                                    shell, &middle, &right, [] {});
    withoutFiles.startTimer().stop();
    std::printf("refresh_both_options_without_starts_median: %.2f ms\n", timeRefreshes(withoutFiles, shell).median);

    // Peer: the same two starts by posix_spawn (the child reaped after the
    // clock stopped), in this process.
    const std::string helpers[] = {(binDir + QStringLiteral("/MiddleClickForCorvantis")).toStdString(),
                                   (binDir + QStringLiteral("/RightClickForCorvantis")).toStdString()};
    std::vector<double> spawns;
    for (int i = 0; i < 20; ++i) {
        std::vector<pid_t> children;
        QElapsedTimer clock;
        clock.start();
        for (const std::string& helper : helpers) {
            char* argv[] = {const_cast<char*>(helper.c_str()), nullptr};
            pid_t child = -1;
            if (posix_spawn(&child, argv[0], nullptr, nullptr, argv, environ) == 0)
                children.push_back(child);
        }
        spawns.push_back(double(clock.nsecsElapsed()) / 1e6);
        for (const pid_t child : children)
            waitpid(child, nullptr, 0);
    }
    const double peer = spreadOf(spawns).median;
    std::printf("peer_two_posix_spawn_starts_median: %.2f ms (ratio refresh/peer %.1f)\n", peer, spread.median / peer);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    const QString binDir = binDirOf(argc, argv);
    pageDownToReader(binDir);
    refreshBothOptions(binDir);
    return 0;
}
