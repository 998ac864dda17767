#pragma once

#include "CountingReporter.h"
#include "TestDoubles.h"
#include "app/Program.h"
#include "ui/QtFileDialogs.h"
#include "ui/QtReplaceConfirmation.h"

#include <QTemporaryDir>

namespace corvantis::bench {

// The whole program on the given sound device and window services, with the
// quiet doubles for the rest (errors are counted, no box opens, no other
// program starts: the tests' recording doubles), run from a program folder and a runtime folder of its
// own that go with it.
class QuietProgram {
public:
    QuietProgram(SoundDevice& device, WindowServices& windows)
        : program_({device,
                    reporter,
                    dialogs_,
                    fileDialogs_,
                    replaceConfirmation_,
                    shell_,
                    windows,
                    programFolder_.path() + QStringLiteral("/corvantis"),
                    runtimeFolder_.path(),
                    {}})
    {
    }
    QuietProgram(const QuietProgram&) = delete;
    QuietProgram& operator=(const QuietProgram&) = delete;

    Program& program() { return program_; }

private:
    QTemporaryDir programFolder_;
    QTemporaryDir runtimeFolder_;

public:
    CountingReporter reporter;

private:
    test::RecordingDialogs dialogs_;
    test::RecordingShell shell_;
    QtFileDialogs fileDialogs_;
    QtReplaceConfirmation replaceConfirmation_;
    Program program_;
};

} // namespace corvantis::bench
