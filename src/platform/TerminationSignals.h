#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace corvantis {

// Turns SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C in a terminal, a closed
// terminal) into a call on the user-interface thread, so that the program
// ends as when its window is closed: settings saved, the scratch recording
// removed. The signal handler only writes one byte to a pipe; the rest
// happens in the event loop. One instance per process.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    ~TerminationSignals() override;

private:
    static void handle(int signal);

    std::function<void()> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace corvantis
