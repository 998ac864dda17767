#pragma once

#include "platform/Shell.h"

namespace corvantis {

// The desktop's shell: programs are started detached, documents are handed
// to the desktop's opener (xdg-open, through QDesktopServices).
class DesktopShell final : public Shell {
public:
    // A regular file that may be executed is started with no arguments;
    // anything else (documents, folders, missing paths) is opened as a
    // local file by the desktop.
    void open(const QString& target) override;
    void openDocument(const QString& target) override;

    void startProgram(const QString& program, const QStringList& arguments) override;
};

} // namespace corvantis
