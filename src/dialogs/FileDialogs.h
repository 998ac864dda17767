#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace corvantis {

// What an open or save dialog is asked to show.
struct FileDialogRequest {
    QString title;
    QStringList nameFilters; // "txt, ini (*.txt *.ini)", "* (*)"
    QString defaultSuffix;   // added to a typed name without one
    QString folder;          // where the dialog opens
    QString fileName;        // the name proposed (save dialogs)
};

// The open and save dialogs. The real ones are QFileDialogs; tests script
// them. Each returns the chosen full path, or nothing when cancelled.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // Existing files only; resizable.
    virtual std::optional<QString> chooseFileToOpen(const FileDialogRequest& request) = 0;
    // Asks before replacing an existing file; resizable.
    virtual std::optional<QString> chooseFileToSave(const FileDialogRequest& request) = 0;
};

} // namespace corvantis
