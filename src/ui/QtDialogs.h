#pragma once

#include "dialogs/Dialogs.h"

class QWidget;

namespace corvantis {

// The program's message boxes as modal Qt boxes.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    void showMessage(const QString& title, const QString& text) override;

private:
    QWidget* parent_;
};

} // namespace corvantis
