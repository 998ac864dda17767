/*
 * Copies the shipped "*.txt" files, in name order, into the translations folder and returns the
 * names it copied. Because the folder path is joined to "translations/" as plain text, exeFolder
 * must end in a separator.
 */
#include "translation/ShippedTranslations.h"

#include "translation/FileBytes.h"

#include <QDir>
#include <QFileInfo>

namespace corvantis {

QStringList installShippedTranslations(const QString& translationsFolder, const QString& shippedFolder)
{
    QStringList copied;
    // Without the target folder nothing is tried and the returned list stays empty.
    if (!QFileInfo(translationsFolder).isDir())
        return copied;
    const QDir shipped(shippedFolder);
    const QStringList names = shipped.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const QString target = QDir(translationsFolder).filePath(name);
        // A dangling symlink makes exists() false, so isSymLink() is checked as well; such an
        // entry also counts as a file the user has.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue;
        const FileBytes::ReadResult read = FileBytes::read(shipped.filePath(name));
        if (!read.ok)
            continue;
        if (FileBytes::createNew(target, read.bytes).ok())
            copied.append(name);
    }
    return copied;
}

QString shippedTranslationsFolder(const QString& exeFolder)
{
    return exeFolder + QStringLiteral("translations/");
}

} // namespace corvantis
