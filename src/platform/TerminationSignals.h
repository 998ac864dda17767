#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace corvantis {

// SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C in a terminal, a closed
// terminal) end the program as closing its window does: settings saved, the
// scratch recording removed.
//
// takeOver(), first thing in main, takes the signals over for the rest of
// the process, before anything else runs: from then on a signal only writes
// one byte to a pipe and is noted, so that none ends the program by its
// default action while it starts. An object of this class then turns each
// signal, one that came before it existed included, into a call on the
// user-interface thread. In a process that did not take the signals over
// (a test that builds the program) the object does nothing.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers and lets the three signals through, should the
    // starting program have blocked them. A signal that the starting program
    // ignores (nohup, a shell's background job) stays ignored. Once per
    // process; a later call does nothing.
    static void takeOver();
    // Whether a signal has come since takeOver().
    static bool requested();

    explicit TerminationSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    ~TerminationSignals() override;

private:
    static void handle(int signal);

    std::function<void()> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace corvantis
