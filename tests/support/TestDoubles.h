#pragma once

#include "command/ErrorReporter.h"
#include "dialogs/Dialogs.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/ReplaceConfirmation.h"
#include "platform/Shell.h"

#include <QDir>
#include <QList>
#include <QStringList>
#include <QTimer>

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
    void showMessage(const QString& title, const QString& text) override
    {
        messages << title + QLatin1Char('|') + text;
    }
    QStringList messages;
};

// Collects what would have been opened or started.
class RecordingShell : public Shell {
public:
    void startProgramFile(const QString& path) override { programFiles << path; }
    void openDocument(const QString& target) override { documents << target; }
    // Opens as above; with noOpener set, as a desktop without a program for
    // the type: the opener ends in failure, on the event loop.
    void openDocumentOrTell(const QString& target, std::function<void()> notOpened) override
    {
        documents << target;
        if (noOpener)
            QTimer::singleShot(0, notOpened);
    }
    bool noOpener = false;
    void startProgram(const QString& program, const QStringList& arguments) override
    {
        started << (QStringList{program} + arguments).join(QLatin1Char(' '));
    }
    QStringList programFiles;
    QStringList documents;
    QStringList started;
};

// Open and save dialogs answered by the test; they note what they were
// asked and the process's current directory at that moment.
class ScriptedFileDialogs : public FileDialogs {
public:
    std::optional<QString> chooseFileToOpen(const FileDialogRequest& request) override
    {
        requests.append(request);
        currentDirectories.append(QDir::currentPath());
        return openAnswer;
    }
    std::optional<QString> chooseFileToSave(const FileDialogRequest& request) override
    {
        requests.append(request);
        currentDirectories.append(QDir::currentPath());
        return saveAnswer;
    }
    std::optional<QString> openAnswer;
    std::optional<QString> saveAnswer;
    QList<FileDialogRequest> requests;
    QStringList currentDirectories;
};

// Answers "replace it?" as the test says, noting each question.
class ScriptedReplaceConfirmation : public ReplaceConfirmation {
public:
    bool confirmReplace(const QString& path) override
    {
        asked << path;
        return answer;
    }
    bool answer = false;
    QStringList asked;
};

} // namespace corvantis::test
