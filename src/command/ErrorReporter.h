#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace corvantis {

// Shows an error that escaped a handler to the user. The real one is a
// message box (ui/MessageBoxErrorReporter.h); tests replace it to see what
// would have been shown.
class ErrorReporter {
public:
    virtual ~ErrorReporter() = default;
    virtual void report(const QString& text) = 0;
};

// Runs an event's work; an error that escapes it is reported and the rest of
// that work is skipped, and the program goes on. Every entry point from the
// event loop (keys, clicks, menu entries, timer ticks, window messages)
// runs its handler through this.
void runReportingErrors(ErrorReporter& reporter, const std::function<void()>& work);

// Runs a step whose failure is dropped, so that the next step runs: the
// steps on the sound device that may fail without harm.
void ignoringErrors(const std::function<void()>& step);

} // namespace corvantis
