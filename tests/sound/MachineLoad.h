#pragma once

#include <QList>
#include <QString>

#include <memory>

class QProcess;

namespace corvantis::test {

// A busy machine, bounded in time: busy loops on every core and more, and
// stress-ng pressing on memory, disk and context switches, the kind of load
// under which a recording must still keep every sample. Everything started
// here is stopped by its own process id when the object goes, or by itself
// after the given time at the latest.
class MachineLoad {
public:
    MachineLoad() = default;
    ~MachineLoad();
    MachineLoad(const MachineLoad&) = delete;
    MachineLoad& operator=(const MachineLoad&) = delete;

    // Starts the load for at most seconds; false with the reason.
    bool start(int busyLoops, int seconds, QString* error);

private:
    QList<QProcess*> processes_;
};

} // namespace corvantis::test
