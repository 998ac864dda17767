#pragma once

#include "platform/ProgramStarter.h"
#include "platform/Shell.h"

namespace corvantis {

// The desktop's shell: programs are started from an argument vector and
// collected when they end (ProgramStarter); documents are handed to the
// desktop's opener (xdg-open, through QDesktopServices).
class DesktopShell final : public Shell {
public:
    void startProgramFile(const QString& path) override;
    void openDocument(const QString& target) override;
    // Runs the desktop's opener, xdg-open, and watches how it ends.
    void openDocumentOrTell(const QString& target, std::function<void()> notOpened) override;
    void startProgram(const QString& program, const QStringList& arguments) override;

    // The started programs that have not ended yet, or have ended and not
    // been collected: each is collected once the event loop sees its end.
    int watchedChildren() const { return starter_.watchedChildren(); }

private:
    ProgramStarter starter_;
};

} // namespace corvantis
