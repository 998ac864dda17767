#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>

class QSocketNotifier;

namespace corvantis {

// Starts programs straight from an argument vector (posix_spawn, never a
// shell) and collects each one when it ends, so that none is left behind
// as a zombie. The started program inherits this process's environment and
// working folder, gets the default signal dispositions and an empty signal
// mask, and runs in a session of its own, so that a Ctrl+C or a hang-up
// meant for this process does not reach it.
//
// Each child is watched through a pidfd on the event loop, and collected by
// its own process id when it ends: nothing here waits for "any child", so
// the children that other code of this process starts (QProcess) stay
// theirs. Where the kernel has no pidfd, a thread of its own waits for that
// one child.
class ProgramStarter : public QObject {
    Q_OBJECT
public:
    explicit ProgramStarter(QObject* parent = nullptr);
    // Collects the children that have ended; those still running are left
    // to run and are collected by the system once this process ends.
    ~ProgramStarter() override;
    ProgramStarter(const ProgramStarter&) = delete;
    ProgramStarter& operator=(const ProgramStarter&) = delete;

    // Starts program, a path or a name looked up in PATH, with arguments as
    // its argument vector after the program's own name. Returns the child's
    // process id, or -1 when it could not be started (no such program, not
    // executable, out of resources).
    pid_t start(const QString& program, const QStringList& arguments);

    // Told, on the event loop, when a started child has ended: true when it
    // exited with status 0.
    using Ended = std::function<void(bool succeeded)>;
    // The same, and ended is called once the child has been collected
    // (only where the kernel has pidfds; otherwise it is never called).
    pid_t start(const QString& program, const QStringList& arguments, Ended ended);

    // The started children that have not been collected yet.
    int watchedChildren() const { return static_cast<int>(watched_.size()); }

private:
    struct Watch;
    void watch(pid_t pid, Ended ended);
    void collect(pid_t pid);

    std::map<pid_t, std::unique_ptr<Watch>> watched_;
};

} // namespace corvantis
