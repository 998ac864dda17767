/*
 * Runs a modal QFileDialog for opening or saving, set up from the request, and returns the first
 * chosen path, or nothing when the dialog is cancelled.
 */
#include "ui/QtFileDialogs.h"

#include <QFileDialog>

namespace corvantis {

namespace {

std::optional<QString> run(QWidget* parent, const FileDialogRequest& request, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, request.title, request.folder);
    dialog.setAcceptMode(mode);
    // Open accepts only a file that exists; save accepts any name, new or existing.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(request.nameFilters);
    // A typed name without a suffix gets this one added.
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setSizeGripEnabled(true);
    // Qt asks before replacing a file unless told not to.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    // A cancelled dialog and an accepted one with no selection both give no path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

} // namespace

std::optional<QString> QtFileDialogs::chooseFileToOpen(const FileDialogRequest& request)
{
    return run(parent_, request, QFileDialog::AcceptOpen);
}

std::optional<QString> QtFileDialogs::chooseFileToSave(const FileDialogRequest& request)
{
    return run(parent_, request, QFileDialog::AcceptSave);
}

} // namespace corvantis
