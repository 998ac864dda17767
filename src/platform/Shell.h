#pragma once

#include <QString>
#include <QStringList>

namespace corvantis {

// Opening documents and starting programs, as the desktop does. Nothing is
// reported: a missing file or a type without a program simply opens nothing.
class Shell {
public:
    virtual ~Shell() = default;

    // Opens target with its default action: a program file that may be
    // executed is started; anything else is opened as a document.
    virtual void open(const QString& target) = 0;

    // Opens a document (a help page, a recording, a text) with the program
    // the desktop has for its type, even when the file is executable.
    virtual void openDocument(const QString& target) = 0;

    // Starts program with the given argument vector, never through a shell.
    virtual void startProgram(const QString& program, const QStringList& arguments) = 0;
};

} // namespace corvantis
