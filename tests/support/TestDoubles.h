#pragma once

#include "Dialogs.h"
#include "ErrorReporter.h"
#include "Shell.h"

#include <QStringList>

namespace corvantis::test {

// Collects the errors that would have been shown in an error box.
class RecordingErrorReporter : public ErrorReporter {
public:
    void report(const QString& text) override { errors << text; }
    QStringList errors;
};

// Collects the messages that would have been shown.
class RecordingDialogs : public Dialogs {
public:
    void showMessage(const QString& title, const QString& text) override { messages << title + QLatin1Char('|') + text; }
    QStringList messages;
};

// Collects what would have been opened or started.
class RecordingShell : public Shell {
public:
    void open(const QString& target) override { opened << target; }
    void openDocument(const QString& target) override { documents << target; }
    void startProgram(const QString& program, const QStringList& arguments) override
    {
        started << (QStringList{program} + arguments).join(QLatin1Char(' '));
    }
    QStringList opened;
    QStringList documents;
    QStringList started;
};

} // namespace corvantis::test
