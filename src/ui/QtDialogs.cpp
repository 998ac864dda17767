/*
 * Shows a modal message box with no icon, one OK button, and the text as plain text.
 */
#include "ui/QtDialogs.h"

#include <QMessageBox>

namespace corvantis {

void QtDialogs::showMessage(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent_);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace corvantis
