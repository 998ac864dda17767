// Start-up benchmark of the recorder against a floor, run inside
// scripts/with-desktop:
//
//   scripts/with-desktop build-release/bin/bench_startup [options] [PROGRAM [-- ARGS...]]
//
// PROGRAM defaults to the corvantis beside this benchmark; the floor is
// startup_floor beside it, a bare Qt Widgets window with two buttons. The
// two are started alternately, one start of each in turn, so that whatever
// else the machine does weighs on both alike. Prints "name: value unit"
// lines, the floor's figure of the same run and the ratio, with the goal
// after the unit where there is one; nothing is asserted (the exit status
// says only whether it could measure).
//
//   startup_to_window_mapped   from starting the program to its main window
//                              (WM_CLASS class TFormCorvantis; the floor's
//                              startup_floor) becoming viewable; median, min
//                              and max of the runs, after one warm-up start
//                              of each that is not counted
//   resident_memory_2s         VmRSS two seconds after a start; median of
//                              the same runs, each start left alone that
//                              long before it is stopped, and the median
//                              of each run's difference to the floor's run
//                              next to it
//   cpu_first_2s               CPU time (all threads, user + system) used by
//                              then, in one more start of each
//   idle_cpu_10s               CPU time over the ten seconds after that,
//                              window left alone; also as utime+stime of
//                              /proc/PID/stat, whose clock ticks are 10 ms
//
// Watching: the root window's SubstructureNotify tells about every new
// top-level window and every one that is mapped. Under openbox the client is
// reparented into a frame, and the frame is mapped after the client, so the
// frame's MapNotify on the root is the moment the client becomes viewable;
// the frames also get SubstructureNotify, in case a window manager maps the
// frame first and the client inside it afterwards. On each such event the
// windows created since the start are checked for a viewable one of the
// class. A 20 ms rescan guards against an event lost to a race; it is
// reported on stderr when it was the one that found the window.
//
// Options: --runs N (20 of each), --class NAME (TFormCorvantis),
// --floor PATH, --floor-class NAME (startup_floor), --settle-ms N (2000),
// --idle-ms N (10000), --quiet-program (program output to /dev/null).
#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kGoalStartMs = 150.0;
constexpr double kGoalStartRatio = 1.10;
constexpr double kGoalMemoryMb = 40.0;
constexpr double kGoalMemoryOverFloorMb = 3.0;
constexpr double kGoalIdleCpuMs = 5.0;

// A program to start and the class of the window that it maps.
struct Target {
    std::string program;
    std::vector<std::string> args;
    std::string windowClass;
};

struct Options {
    Target recorder{{}, {}, "TFormCorvantis"};
    Target floor{{}, {}, "startup_floor"};
    int runs = 20;
    int settleMs = 2000;
    int idleMs = 10000;
    bool quietProgram = false;
};

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "bench_startup: %s\n", message.c_str());
    std::exit(1);
}

double msSince(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> reply(T* raw)
{
    return Reply<T>(raw, &std::free);
}

class Display {
public:
    Display()
    {
        conn_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(conn_))
            fail("cannot connect to the X display (DISPLAY="
                 + std::string(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "")
                 + "); run me inside scripts/with-desktop");
        root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
        select(root_, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
        xcb_flush(conn_);
    }
    ~Display() { xcb_disconnect(conn_); }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    xcb_connection_t* conn() const { return conn_; }
    xcb_window_t root() const { return root_; }
    int fd() const { return xcb_get_file_descriptor(conn_); }

    void select(xcb_window_t window, uint32_t mask)
    {
        xcb_change_window_attributes(conn_, window, XCB_CW_EVENT_MASK, &mask);
    }

    // The class part (second string) of WM_CLASS.
    std::string windowClass(xcb_window_t window)
    {
        auto r = reply(xcb_get_property_reply(
            conn_, xcb_get_property(conn_, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
        if (!r)
            return {};
        const char* data = static_cast<const char*>(xcb_get_property_value(r.get()));
        const int length = xcb_get_property_value_length(r.get());
        const void* nul = std::memchr(data, '\0', static_cast<size_t>(length));
        if (!nul)
            return {};
        const char* cls = static_cast<const char*>(nul) + 1;
        const char* end = data + length;
        if (cls >= end)
            return {};
        return std::string(cls, strnlen(cls, static_cast<size_t>(end - cls)));
    }

    std::vector<xcb_window_t> children(xcb_window_t window)
    {
        auto r = reply(xcb_query_tree_reply(conn_, xcb_query_tree(conn_, window), nullptr));
        if (!r)
            return {};
        const xcb_window_t* list = xcb_query_tree_children(r.get());
        return std::vector<xcb_window_t>(list, list + xcb_query_tree_children_length(r.get()));
    }

    bool viewable(xcb_window_t window)
    {
        auto r = reply(xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, window), nullptr));
        return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // Whether a top-level window (a child of the root, or one level below
    // for reparented clients) of the class is viewable; or, with
    // mustBeViewable false, exists at all. Looks only at `among` when given.
    bool hasWindowOfClass(const std::string& cls, bool mustBeViewable, const std::set<xcb_window_t>* among = nullptr)
    {
        const std::vector<xcb_window_t> tops =
            among ? std::vector<xcb_window_t>(among->begin(), among->end()) : children(root_);
        for (xcb_window_t top : tops) {
            if (mustBeViewable && !viewable(top))
                continue;
            if (windowClass(top) == cls)
                return true;
            for (xcb_window_t child : children(top)) {
                if (mustBeViewable && !viewable(child))
                    continue;
                if (windowClass(child) == cls)
                    return true;
            }
        }
        return false;
    }

private:
    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = 0;
};

class Program {
public:
    Program(const Target& target, bool quietProgram)
    {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(target.program.c_str()));
        for (const std::string& arg : target.args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Our stdout carries the figures: the program's output goes to stderr.
        if (quietProgram) {
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        } else {
            posix_spawn_file_actions_adddup2(&actions, 2, 1);
        }
        start_ = Clock::now();
        const int error = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0)
            fail("cannot start " + target.program + ": " + std::strerror(error));
    }
    ~Program() { stop(); }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t pid() const { return pid_; }
    Clock::time_point start() const { return start_; }

    // Whether it is still running; reaps it when it has ended.
    bool running()
    {
        if (pid_ <= 0)
            return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        return true;
    }

    // TERM, wait up to 5 s, then KILL; reaps it.
    void stop()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (running() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (pid_ > 0) {
            std::fprintf(stderr, "bench_startup: the program ignored SIGTERM; killing it\n");
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    Clock::time_point start_;
};

// Drops events already queued (from the previous start).
void drainEvents(Display& display)
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(display.conn()))
        std::free(event);
}

// Starts the program and returns when its window of the class is viewable,
// with the program still running.
double startAndWaitForWindow(Display& display, const Target& target, bool quietProgram,
                             std::unique_ptr<Program>& program)
{
    if (display.hasWindowOfClass(target.windowClass, false))
        fail("a window of class " + target.windowClass + " exists before the start (another instance running?)");
    drainEvents(display);

    program = std::make_unique<Program>(target, quietProgram);
    const auto deadline = program->start() + std::chrono::seconds(20);
    std::set<xcb_window_t> created;
    auto nextRescan = Clock::now() + std::chrono::milliseconds(20);

    for (;;) {
        bool mapped = false;
        Clock::time_point seen{};
        while (xcb_generic_event_t* event = xcb_poll_for_event(display.conn())) {
            const auto now = Clock::now();
            switch (event->response_type & 0x7f) {
            case XCB_CREATE_NOTIFY: {
                auto* e = reinterpret_cast<xcb_create_notify_event_t*>(event);
                if (e->parent == display.root()) {
                    created.insert(e->window);
                    // Frames: see their client being mapped inside them.
                    display.select(e->window, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
                }
                break;
            }
            case XCB_MAP_NOTIFY:
                mapped = true;
                seen = now;
                break;
            default:
                break;
            }
            std::free(event);
        }
        if (xcb_connection_has_error(display.conn()))
            fail("lost the connection to the X display");

        const auto now = Clock::now();
        const bool rescan = now >= nextRescan;
        if ((mapped || rescan) && !created.empty()) {
            if (display.hasWindowOfClass(target.windowClass, true, &created)) {
                if (!mapped) {
                    std::fprintf(stderr, "bench_startup: the window was found by a rescan, not an event\n");
                    seen = now;
                }
                return msSince(program->start(), seen);
            }
        }
        if (rescan)
            nextRescan = now + std::chrono::milliseconds(20);

        if (!program->running())
            fail("the program ended before its window of class " + target.windowClass + " was mapped");
        if (now > deadline)
            fail("no window of class " + target.windowClass + " was mapped within 20 s");

        xcb_flush(display.conn());
        pollfd pfd{display.fd(), POLLIN, 0};
        poll(&pfd, 1, 5);
    }
}

// Stops the program and waits until its window is gone, so that the next
// start does not find it (the recorder is a single instance).
void stopAndWaitForNoWindow(Display& display, const Target& target, std::unique_ptr<Program>& program)
{
    program->stop();
    program.reset();
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (display.hasWindowOfClass(target.windowClass, false)) {
        if (Clock::now() > deadline)
            fail("the window of class " + target.windowClass + " is still there 5 s after its program ended");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::optional<double> residentMb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            std::istringstream fields(line.substr(6));
            double kb = 0;
            fields >> kb;
            return kb / 1024.0;
        }
    }
    return std::nullopt;
}

// utime + stime from /proc/PID/stat, in milliseconds (clock-tick resolution).
std::optional<double> procStatCpuMs(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    // After "pid (comm) ": state is field 3; utime 14 and stime 15.
    unsigned long long utime = 0, stime = 0;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14)
            utime = std::stoull(field);
        if (index == 15)
            stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The process's CPU clock (all threads, nanosecond resolution).
std::optional<double> cpuClockMs(pid_t pid)
{
    clockid_t clock;
    timespec ts{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &ts) != 0)
        return std::nullopt;
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

const char* verdict(double value, double goal)
{
    return value <= goal ? "met" : "MISSED";
}

std::string besideMe(const char* name)
{
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return name;
    std::string path(buffer, static_cast<size_t>(length));
    return path.substr(0, path.rfind('/') + 1) + name;
}

Options parse(int argc, char** argv)
{
    Options options;
    int i = 1;
    auto number = [&](const char* option) {
        if (i + 1 >= argc)
            fail(std::string(option) + " needs a value");
        return std::atoi(argv[++i]);
    };
    auto text = [&](const char* option) {
        if (i + 1 >= argc)
            fail(std::string(option) + " needs a value");
        return std::string(argv[++i]);
    };
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs")
            options.runs = std::max(1, number("--runs"));
        else if (arg == "--settle-ms")
            options.settleMs = std::max(0, number("--settle-ms"));
        else if (arg == "--idle-ms")
            options.idleMs = std::max(0, number("--idle-ms"));
        else if (arg == "--class")
            options.recorder.windowClass = text("--class");
        else if (arg == "--floor")
            options.floor.program = text("--floor");
        else if (arg == "--floor-class")
            options.floor.windowClass = text("--floor-class");
        else if (arg == "--quiet-program")
            options.quietProgram = true;
        else if (arg == "--help" || arg == "-h") {
            std::printf("usage: bench_startup [--runs N] [--class NAME] [--floor PATH] [--floor-class NAME]"
                        " [--settle-ms N] [--idle-ms N] [--quiet-program] [PROGRAM [-- ARGS...]]\n");
            std::exit(0);
        } else if (arg == "--") {
            ++i;
            break;
        } else if (options.recorder.program.empty() && arg.rfind("--", 0) != 0)
            options.recorder.program = arg;
        else
            fail("unknown argument " + arg);
    }
    for (; i < argc; ++i)
        options.recorder.args.emplace_back(argv[i]);
    if (options.recorder.program.empty())
        options.recorder.program = besideMe("corvantis");
    if (options.floor.program.empty())
        options.floor.program = besideMe("startup_floor");
    for (const Target* target : {&options.recorder, &options.floor}) {
        if (access(target->program.c_str(), X_OK) != 0)
            fail("no program to start at " + target->program);
    }
    return options;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// What one start, left alone, uses: CPU until it has settled, and CPU
// while it idles after that.
struct Settled {
    std::optional<double> cpuFirstMs;
    std::optional<double> idleCpuMs;
    std::optional<double> idleTicksMs;
};

Settled measureSettled(Display& display, const Target& target, const Options& options)
{
    std::unique_ptr<Program> program;
    startAndWaitForWindow(display, target, options.quietProgram, program);
    const pid_t pid = program->pid();
    std::this_thread::sleep_until(program->start() + std::chrono::milliseconds(options.settleMs));
    Settled settled;
    const auto cpu0 = cpuClockMs(pid);
    const auto ticks0 = procStatCpuMs(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(options.idleMs));
    const auto cpu1 = cpuClockMs(pid);
    const auto ticks1 = procStatCpuMs(pid);
    if (!program->running())
        fail(target.program + " ended while it was idle");
    stopAndWaitForNoWindow(display, target, program);
    settled.cpuFirstMs = cpu0;
    if (cpu0 && cpu1)
        settled.idleCpuMs = *cpu1 - *cpu0;
    if (ticks0 && ticks1)
        settled.idleTicksMs = *ticks1 - *ticks0;
    return settled;
}

} // namespace

int main(int argc, char** argv)
{
    signal(SIGPIPE, SIG_IGN);
    const Options options = parse(argc, argv);
    Display display;

    std::printf("program: %s\n", options.recorder.program.c_str());
    std::printf("floor: %s\n", options.floor.program.c_str());
    std::fflush(stdout);

    // Alternately, floor then recorder, after one start of each that warms
    // the caches and is not counted.
    std::vector<double> recorderStarts;
    std::vector<double> floorStarts;
    std::vector<double> recorderResident;
    std::vector<double> floorResident;
    std::vector<double> residentOverFloor;
    std::unique_ptr<Program> program;
    // The start's time, and its memory once it has settled.
    const auto startOnce = [&](const Target& target) {
        const double ms = startAndWaitForWindow(display, target, options.quietProgram, program);
        std::this_thread::sleep_until(program->start() + std::chrono::milliseconds(options.settleMs));
        const std::optional<double> mb = residentMb(program->pid());
        stopAndWaitForNoWindow(display, target, program);
        if (!mb)
            fail("cannot read the memory of " + target.program);
        return std::make_pair(ms, *mb);
    };
    for (int run = -1; run < options.runs; ++run) {
        const auto [floorMs, floorMb] = startOnce(options.floor);
        const auto [recorderMs, recorderMb] = startOnce(options.recorder);
        if (run < 0)
            continue;
        floorStarts.push_back(floorMs);
        recorderStarts.push_back(recorderMs);
        floorResident.push_back(floorMb);
        recorderResident.push_back(recorderMb);
        residentOverFloor.push_back(recorderMb - floorMb);
    }
    const double recorderMedian = median(recorderStarts);
    const double floorMedian = median(floorStarts);
    const double ratio = recorderMedian / floorMedian;
    std::printf("startup_to_window_mapped_median: %.1f ms (goal <= %.0f ms: %s)\n", recorderMedian, kGoalStartMs,
                verdict(recorderMedian, kGoalStartMs));
    std::printf("startup_to_window_mapped_min: %.1f ms\n",
                *std::min_element(recorderStarts.begin(), recorderStarts.end()));
    std::printf("startup_to_window_mapped_max: %.1f ms\n",
                *std::max_element(recorderStarts.begin(), recorderStarts.end()));
    std::printf("floor_startup_to_window_mapped_median: %.1f ms\n", floorMedian);
    std::printf("floor_startup_to_window_mapped_min: %.1f ms\n",
                *std::min_element(floorStarts.begin(), floorStarts.end()));
    std::printf("floor_startup_to_window_mapped_max: %.1f ms\n",
                *std::max_element(floorStarts.begin(), floorStarts.end()));
    std::printf("startup_ratio_to_floor: %.2f x (goal <= %.2f: %s)\n", ratio, kGoalStartRatio,
                verdict(ratio, kGoalStartRatio));
    std::printf("startup_runs: %zu count of each\n", recorderStarts.size());
    std::fflush(stdout);

    // One more start of each, left alone.
    const Settled floor = measureSettled(display, options.floor, options);
    const Settled recorder = measureSettled(display, options.recorder, options);

    const double settleS = options.settleMs / 1000.0;
    const double idleS = options.idleMs / 1000.0;
    const double recorderMb = median(recorderResident);
    const double overFloorMb = median(residentOverFloor);
    std::printf("resident_memory_%gs: %.1f MB (goal <= %.0f MB: %s)\n", settleS, recorderMb, kGoalMemoryMb,
                verdict(recorderMb, kGoalMemoryMb));
    std::printf("floor_resident_memory_%gs: %.1f MB\n", settleS, median(floorResident));
    std::printf("resident_memory_over_floor: %.1f MB (goal <= %.0f MB: %s)\n", overFloorMb, kGoalMemoryOverFloorMb,
                verdict(overFloorMb, kGoalMemoryOverFloorMb));
    if (recorder.cpuFirstMs)
        std::printf("cpu_first_%gs: %.1f ms\n", settleS, *recorder.cpuFirstMs);
    if (floor.cpuFirstMs)
        std::printf("floor_cpu_first_%gs: %.1f ms\n", settleS, *floor.cpuFirstMs);
    if (recorder.cpuFirstMs && floor.cpuFirstMs)
        std::printf("cpu_first_%gs_ratio_to_floor: %.2f x\n", settleS, *recorder.cpuFirstMs / *floor.cpuFirstMs);
    if (recorder.idleCpuMs) {
        // The goal is per 10 s; scale when another idle time was asked for.
        const double per10s = *recorder.idleCpuMs * (10.0 / std::max(idleS, 0.001));
        std::printf("idle_cpu_%gs: %.2f ms (goal <= %.0f ms per 10 s: %s)\n", idleS, *recorder.idleCpuMs,
                    kGoalIdleCpuMs, verdict(per10s, kGoalIdleCpuMs));
    }
    if (floor.idleCpuMs)
        std::printf("floor_idle_cpu_%gs: %.2f ms\n", idleS, *floor.idleCpuMs);
    if (recorder.idleTicksMs)
        std::printf("idle_cpu_%gs_proc_stat: %.0f ms (utime+stime, %ld Hz ticks)\n", idleS, *recorder.idleTicksMs,
                    sysconf(_SC_CLK_TCK));
    if (floor.idleTicksMs)
        std::printf("floor_idle_cpu_%gs_proc_stat: %.0f ms\n", idleS, *floor.idleTicksMs);
    return 0;
}
