/*
 * Builds a Program from the test doubles TestWindow holds, choosing the sound device, program
 * folder and video players, then hands tests its commands and a shown, active window.
 */
#include "TestWindow.h"

#include "command/CommandTable.h"

#include <QDir>
#include <QTest>

namespace corvantis::test {

// programFolderPath_ reads programFolder_, which is declared before it and so is already built.
TestWindow::TestWindow(const QString& programName, SoundDevice* realDevice, const QStringList& videoPlayers,
                       const QString& existingProgramFolder)
    : windows(X11WindowServices::forApplication()),
      programFolderPath_(existingProgramFolder.isEmpty() ? programFolder_.path()
                                                         : QDir(existingProgramFolder).absolutePath())
{
    // A device passed in replaces the fake one; otherwise the FakeSoundDevice member serves.
    SoundDevice& used = realDevice ? *realDevice : static_cast<SoundDevice&>(device);
    // No video player unless the test names one: the machine's own must not
    // start from a test.
    const QStringList players =
        videoPlayers.isEmpty() ? QStringList{programFolder() + QStringLiteral("no-player")} : videoPlayers;
    // programFolder() ends in a slash, so the program file is e.g. "<folder>/corvantis".
    program_ =
        std::make_unique<Program>(ProgramServices{used, reporter, dialogs, fileDialogs, replaceConfirmation, shell,
                                                  *windows, programFolder() + programName, runtimeFolder(), players});
}

TestWindow::~TestWindow() = default;

Command& TestWindow::command(const char* name)
{
    return program_->commandTable()[QString::fromLatin1(name)];
}

void TestWindow::showActive()
{
    window().show();
    window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window()));
}

} // namespace corvantis::test
