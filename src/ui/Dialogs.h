#pragma once

#include <QString>

class QWidget;

namespace corvantis {

// The program's own message boxes. The real ones are modal Qt boxes; tests
// replace them to read what would have been shown.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A plain message box with one OK button; the text is never markup.
    virtual void showMessage(const QString& title, const QString& text) = 0;
};

class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    void showMessage(const QString& title, const QString& text) override;

private:
    QWidget* parent_;
};

} // namespace corvantis
