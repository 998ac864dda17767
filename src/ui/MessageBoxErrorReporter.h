#pragma once

#include "command/ErrorReporter.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace corvantis {

// A critical message box, titled with the application's title, plain text:
// paths and reasons in the text come from outside and are never markup.
//
// One box at a time: errors that come while a box is open (its event loop
// runs timers and window messages) wait their turn, and one that says the
// same as the box shown or one waiting is not shown again.
class MessageBoxErrorReporter : public ErrorReporter {
public:
    explicit MessageBoxErrorReporter(const QString& title, QWidget* parent = nullptr) : title_(title), parent_(parent)
    {
    }
    void setParent(QWidget* parent) { parent_ = parent; }
    void report(const QString& text) override;

private:
    QString title_;
    QWidget* parent_;
    QString showing_;
    QStringList waiting_;
};

} // namespace corvantis
