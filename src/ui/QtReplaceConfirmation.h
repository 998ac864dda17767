#pragma once

#include "dialogs/ReplaceConfirmation.h"

class QWidget;

namespace corvantis {

// A Yes/No question box, plain text, "No" by default.
class QtReplaceConfirmation : public ReplaceConfirmation {
public:
    explicit QtReplaceConfirmation(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    bool confirmReplace(const QString& path) override;

private:
    QWidget* parent_;
};

} // namespace corvantis
