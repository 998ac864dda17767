#pragma once

#include <QString>
#include <QStringList>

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

    // Starts program with the given argument vector, never through a shell.
    virtual void startProgram(const QString& program, const QStringList& arguments) = 0;
};

} // namespace corvantis
