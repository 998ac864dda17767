/*
 * Builds the message as what, the absolute path in quotes, a full stop, then the reason; an empty
 * path stays empty.
 */
#include "saving/FileError.h"

#include <QFileInfo>

namespace corvantis {

FileError FileError::about(const char* what, const QString& path, const QString& reason)
{
    const QString shown = path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
    return FileError(QString::fromLatin1(what) + QStringLiteral(" \"") + shown + QStringLiteral("\". ") + reason);
}

} // namespace corvantis
