#pragma once

#include "command/ErrorReporter.h"
#include "dialogs/Dialogs.h"
#include "dialogs/FileDialogs.h"
#include "platform/Shell.h"

#include <cstdio>
#include <optional>

namespace corvantis::bench {

// What the program reaches of the desktop, made quiet for the benchmarks: no
// box opens and no other program starts, so that only the figures run.

// Prints each error on stderr and counts them.
class CountingReporter : public ErrorReporter {
public:
    void report(const QString& text) override
    {
        ++count;
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
    }
    int count = 0;
};

class SilentDialogs : public Dialogs {
public:
    void showMessage(const QString&, const QString&) override {}
};

class NoShell : public Shell {
public:
    void startProgramFile(const QString&) override {}
    void openDocument(const QString&) override {}
    void startProgram(const QString&, const QStringList&) override {}
};

// Every open or save dialog is cancelled.
class NoFileDialogs : public FileDialogs {
public:
    std::optional<QString> chooseFileToOpen(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<QString> chooseFileToSave(const FileDialogRequest&) override { return std::nullopt; }
};

} // namespace corvantis::bench
