#pragma once

#include "FakeSoundDevice.h"
#include "TestDoubles.h"
#include "app/MainWindow.h"
#include "app/Program.h"
#include "platform/X11WindowServices.h"

#include <QTemporaryDir>

#include <memory>

namespace corvantis {
class Command;
}

namespace corvantis::test {

// The program as main() builds it, on the real X server, with the scripted
// sound device and recording doubles of the error box, the message boxes,
// the file dialogs and the shell. The program file lives in a folder of its
// own (or in the folder given, so that a second program can start where an
// earlier one ended), and the scratch recording in a runtime folder of its
// own.
class TestWindow {
public:
    explicit TestWindow(const QString& programName = QStringLiteral("corvantis"), SoundDevice* device = nullptr,
                        const QStringList& videoPlayers = {}, const QString& existingProgramFolder = QString());
    ~TestWindow();

    Program& program() { return *program_; }
    MainWindow& window() { return program_->window(); }
    // The program's commands by what they do.
    const Commands& commands() { return program_->commands(); }
    // The program's command of that name, for tests that go through a table
    // of command names.
    Command& command(const char* name);
    // Shows the window and waits until it is active.
    void showActive();

    QString programFolder() const { return programFolderPath_ + QLatin1Char('/'); }
    QString runtimeFolder() const { return runtimeFolder_.path() + QLatin1Char('/'); }
    QString scratchRecording() const { return runtimeFolder() + QStringLiteral("CorvantisTemp.wav"); }

    FakeSoundDevice device;
    RecordingErrorReporter reporter;
    RecordingDialogs dialogs;
    ScriptedFileDialogs fileDialogs;
    ScriptedReplaceConfirmation replaceConfirmation;
    RecordingShell shell;
    std::unique_ptr<X11WindowServices> windows;

private:
    QTemporaryDir programFolder_;
    QString programFolderPath_;
    QTemporaryDir runtimeFolder_;
    std::unique_ptr<Program> program_;
};

} // namespace corvantis::test
