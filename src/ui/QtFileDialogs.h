/*
 * Declares the FileDialogs that open Qt file dialogs; the parent, set at construction or later by
 * setParent, is the widget the dialogs open over.
 */
#pragma once

#include "dialogs/FileDialogs.h"

class QWidget;

namespace corvantis {

// The open and save dialogs as QFileDialogs.
class QtFileDialogs : public FileDialogs {
public:
    explicit QtFileDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    std::optional<QString> chooseFileToOpen(const FileDialogRequest& request) override;
    std::optional<QString> chooseFileToSave(const FileDialogRequest& request) override;

private:
    QWidget* parent_;
};

} // namespace corvantis
