/*
 * Asks in a modal warning box whether an existing file may be replaced, and answers true only for
 * Yes.
 */
#include "ui/QtReplaceConfirmation.h"

#include "common/ApplicationTitle.h"

#include <QMessageBox>

namespace corvantis {

bool QtReplaceConfirmation::confirmReplace(const QString& path)
{
    QMessageBox box(QMessageBox::Warning, applicationTitle(),
                    path + QStringLiteral(" already exists.\nDo you want to replace it?"),
                    QMessageBox::Yes | QMessageBox::No, parent_);
    // Pressing Enter keeps the file rather than replacing it.
    box.setDefaultButton(QMessageBox::No);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
}

} // namespace corvantis
