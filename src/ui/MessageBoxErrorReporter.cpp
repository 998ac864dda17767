/*
 * Shows errors in critical boxes one at a time; reports arriving while a box runs its event loop
 * are queued for the outer call to show.
 */
#include "ui/MessageBoxErrorReporter.h"

#include <QMessageBox>

namespace corvantis {

void MessageBoxErrorReporter::report(const QString& text)
{
    if (!showing_.isNull()) {
        if (text != showing_ && !waiting_.contains(text))
            waiting_.append(text);
        return;
    }
    showing_ = text;
    for (;;) {
        QMessageBox box(QMessageBox::Critical, title_, showing_, QMessageBox::Ok, parent_);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        if (waiting_.isEmpty())
            break;
        showing_ = waiting_.takeFirst();
    }
    // Cleared so that the next report opens its own box.
    showing_ = QString();
}

} // namespace corvantis
