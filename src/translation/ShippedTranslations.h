#pragma once

#include <QString>
#include <QStringList>

namespace corvantis {

// Puts the translations that come with the program ("German.txt",
// "Russian.txt", ...) beside "English.txt", so that "Translate interface..."
// offers them. Every "*.txt" file of shippedFolder is copied into
// translationsFolder unless a file of that name is there already: a file
// the user has is never replaced, also when it appeared while copying.
// Failures are not reported; a missing translation only means a choice fewer.
// Returns the names of the files copied.
QStringList installShippedTranslations(const QString& translationsFolder, const QString& shippedFolder);

// Where the build and the installation put the shipped translations: the
// folder "translations" beside the program file.
QString shippedTranslationsFolder(const QString& exeFolder);

} // namespace corvantis
