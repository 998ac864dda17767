#include "platform/ProgramStarter.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace corvantis {

struct ProgramStarter::Watch {
    int pidfd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    Ended ended;

    ~Watch()
    {
        // The notifier goes before the descriptor that it watches.
        notifier.reset();
        if (pidfd >= 0)
            ::close(pidfd);
    }
};

namespace {

// Collects the child if it has ended; true when it is gone (collected now,
// or by someone else before). succeeded tells whether it exited with 0.
bool collectIfEnded(pid_t pid, bool* succeeded = nullptr)
{
    int status = 0;
    pid_t result;
    do
        result = ::waitpid(pid, &status, WNOHANG);
    while (result < 0 && errno == EINTR);
    if (succeeded)
        *succeeded = result == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result == pid || (result < 0 && errno == ECHILD);
}

// posix_spawn's attributes and file actions, destroyed with the object.
class SpawnAttributes {
public:
    SpawnAttributes()
    {
        posix_spawnattr_init(&attributes_);
        sigset_t set;
        // Every signal back to its default action and none blocked: a
        // handler or mask of this process means nothing to the program.
        sigfillset(&set);
        posix_spawnattr_setsigdefault(&attributes_, &set);
        sigemptyset(&set);
        posix_spawnattr_setsigmask(&attributes_, &set);
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

} // namespace

ProgramStarter::ProgramStarter(QObject* parent) : QObject(parent) {}

ProgramStarter::~ProgramStarter()
{
    for (const auto& [pid, watch] : watched_)
        collectIfEnded(pid);
}

pid_t ProgramStarter::start(const QString& program, const QStringList& arguments)
{
    return start(program, arguments, {});
}

pid_t ProgramStarter::start(const QString& program, const QStringList& arguments, Ended ended)
{
    if (program.isEmpty())
        return -1;
    // The bytes of every argument are kept here for the call; argv points
    // into them.
    std::vector<QByteArray> bytes;
    bytes.reserve(static_cast<std::size_t>(arguments.size()) + 1);
    bytes.push_back(QFile::encodeName(program));
    for (const QString& argument : arguments)
        bytes.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    argv.reserve(bytes.size() + 1);
    for (QByteArray& argument : bytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const SpawnAttributes attributes;
    pid_t pid = -1;
    // A name without a slash is looked up in PATH; a path is used as it is.
    // A program that cannot be executed is reported here (glibc collects
    // the child that failed to execute it): no shell is ever tried.
    const int error = program.contains(QLatin1Char('/'))
                          ? posix_spawn(&pid, argv[0], nullptr, attributes.get(), argv.data(), environ)
                          : posix_spawnp(&pid, argv[0], nullptr, attributes.get(), argv.data(), environ);
    if (error != 0)
        return -1;
    watch(pid, std::move(ended));
    return pid;
}

void ProgramStarter::watch(pid_t pid, Ended ended)
{
    // The child stays ours until it is collected, even once it has ended,
    // so its process id cannot be reused before this: the pidfd is the
    // child's.
    // Called through syscall(): the C library's wrapper is not in every
    // version that has the call.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0U));
    if (pidfd < 0) {
        // No pidfd here: a thread waits for this one child alone.
        std::thread([pid] {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
        return;
    }
    auto entry = std::make_unique<Watch>();
    entry->pidfd = pidfd;
    entry->ended = std::move(ended);
    // A pidfd becomes readable when its process ends.
    entry->notifier = std::make_unique<QSocketNotifier>(pidfd, QSocketNotifier::Read);
    connect(entry->notifier.get(), &QSocketNotifier::activated, this, [this, pid] { collect(pid); });
    watched_[pid] = std::move(entry);
}

void ProgramStarter::collect(pid_t pid)
{
    const auto found = watched_.find(pid);
    bool succeeded = false;
    if (found == watched_.end() || !collectIfEnded(pid, &succeeded))
        return;
    // Called from the notifier's own signal: it is switched off now and
    // deleted once the signal has returned.
    Watch& entry = *found->second;
    entry.notifier->setEnabled(false);
    entry.notifier.release()->deleteLater();
    const Ended ended = std::move(entry.ended);
    watched_.erase(found);
    if (ended)
        ended(succeeded);
}

} // namespace corvantis
