#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace corvantis {

// Opening documents and starting programs, as the desktop does. Nothing is
// reported: a missing file or a type without a program simply opens nothing.
class Shell {
public:
    virtual ~Shell() = default;

    // Starts the program file at path with no arguments when it is a
    // program file (isProgramFile); anything else (a missing path, a
    // folder, a file without execute permission) starts nothing and is
    // never opened as a document.
    virtual void startProgramFile(const QString& path) = 0;

    // Opens a document (a help page, a recording, a text) with the program
    // the desktop has for its type, even when the file is executable.
    virtual void openDocument(const QString& target) = 0;

    // Opens a document as openDocument does, and calls notOpened (later, on
    // the event loop) when it is known that no program showed it: no opener
    // could be started, or the desktop's opener ended in failure (it found
    // no program for the type). Where that cannot be known, nothing is said.
    virtual void openDocumentOrTell(const QString& target, std::function<void()> notOpened)
    {
        static_cast<void>(notOpened);
        openDocument(target);
    }

    // Starts program with the given argument vector, never through a shell.
    virtual void startProgram(const QString& program, const QStringList& arguments) = 0;
};

} // namespace corvantis
