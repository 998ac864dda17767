// Benchmark of the click helper programs, run inside scripts/with-desktop:
//
//   bench_helpers [BIN_DIR]
//
// BIN_DIR holds MiddleClickForCorvantis (default: this program's folder).
// The benchmark stands in for the recorder: it owns a window of class
// TFormCorvantis and a shown middle-button marker window, and clicks with
// XTEST on a window of another connection, as a user clicks on another
// program. Prints "name: value unit" lines, with the goal where there is
// one; nothing is asserted.
//
//   click_to_message_1024       a real middle click to the receipt of the
//                               record/say message at the recorder's window;
//                               median, min and max of 100
//   start_while_running_to_exit a second start while one serves, to its
//                               exit; median, min and max of 20
//   helper_resident_memory      VmRSS of the serving helper
//   helper_idle_cpu_10s         its CPU time over 10 s without clicks

#include "BenchDisplay.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

using namespace corvantis::bench;

namespace {

constexpr const char* kBench = "bench_helpers";
constexpr std::uint32_t kRecordSay = 1024;
constexpr double kGoalClickMs = 3.0;
constexpr double kGoalSecondStartMs = 10.0;
constexpr double kGoalMemoryMb = 3.0;

pid_t spawnQuiet(const std::string& program)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        fail(kBench, "cannot start " + program + ": " + std::strerror(error));
    return pid;
}

} // namespace

int main(int argc, char** argv)
{
    std::string binDir;
    if (argc > 1) {
        binDir = argv[1];
    } else {
        const std::string self = argv[0];
        const auto slash = self.rfind('/');
        binDir = slash == std::string::npos ? "." : self.substr(0, slash);
    }
    const std::string helper = binDir + "/MiddleClickForCorvantis";

    BenchDisplay recorderSide(kBench);
    BenchDisplay otherProgram(kBench);
    const xcb_window_t recorder = recorderSide.createWindow("TFormCorvantis", 10, 10, 60, 40);
    recorderSide.createWindow("TFormCorvantisAutohotkey", 1279, 799, 1, 1);
    otherProgram.createWindow("CorvantisBenchTarget", 400, 300, 200, 200);
    if (otherProgram.isButtonGrabbedOnRoot(2))
        fail(kBench, "another program holds the middle button already");

    const pid_t serving = spawnQuiet(helper);
    const auto grabDeadline = Clock::now() + std::chrono::seconds(10);
    while (!otherProgram.isButtonGrabbedOnRoot(2)) {
        if (Clock::now() > grabDeadline)
            fail(kBench, "the helper did not take the middle button");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    otherProgram.movePointer(500, 400);

    std::vector<double> clicks;
    for (int i = 0; i < 100; ++i) {
        const auto start = Clock::now();
        otherProgram.clickButton(2);
        if (!recorderSide.waitForMessage(recorder, kRecordSay, 5000))
            fail(kBench, "a click brought no message 1024");
        clicks.push_back(msSince(start));
    }
    const Spread click = spreadOf(clicks);
    printSpreadAgainstGoal("click_to_message_1024", click, kGoalClickMs);

    std::vector<double> starts;
    for (int i = 0; i < 20; ++i) {
        const auto start = Clock::now();
        const pid_t second = spawnQuiet(helper);
        int status = 0;
        waitpid(second, &status, 0);
        starts.push_back(msSince(start));
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            fail(kBench, "a second start did not end cleanly");
    }
    const Spread start = spreadOf(starts);
    printSpreadAgainstGoal("start_while_running_to_exit", start, kGoalSecondStartMs, 2);

    const double residentMb = double(residentKib(serving)) / 1024.0;
    std::printf("helper_resident_memory: %.2f MB (goal < %.0f MB: %s)\n", residentMb, kGoalMemoryMb,
                verdict(residentMb < kGoalMemoryMb));
    const double cpuBefore = cpuMs(serving);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const double idleCpu = cpuMs(serving) - cpuBefore;
    std::printf("helper_idle_cpu_10s: %.0f ms (utime+stime, %ld Hz ticks; goal 0: %s)\n", idleCpu, sysconf(_SC_CLK_TCK),
                verdict(idleCpu == 0));

    // The recorder's window goes: the helper ends by itself.
    xcb_destroy_window(recorderSide.connection(), recorder);
    recorderSide.sync();
    int status = 0;
    waitpid(serving, &status, 0);
    return 0;
}
