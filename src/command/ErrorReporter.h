#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

class QWidget;

namespace corvantis {

// Shows an error that escaped a handler to the user. The real one is a
// message box; tests replace it to see what would have been shown.
class ErrorReporter {
public:
    virtual ~ErrorReporter() = default;
    virtual void report(const QString& text) = 0;
};

// A critical message box, titled with the application's title, plain text:
// paths and reasons in the text come from outside and are never markup.
//
// One box at a time: errors that come while a box is open (its event loop
// runs timers and window messages) wait their turn, and one that says the
// same as the box shown or one waiting is not shown again.
class MessageBoxErrorReporter : public ErrorReporter {
public:
    explicit MessageBoxErrorReporter(const QString& title, QWidget* parent = nullptr) : title_(title), parent_(parent)
    {
    }
    void setParent(QWidget* parent) { parent_ = parent; }
    void report(const QString& text) override;

private:
    QString title_;
    QWidget* parent_;
    QString showing_;
    QStringList waiting_;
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
