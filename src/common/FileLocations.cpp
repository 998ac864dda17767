#include "common/FileLocations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace corvantis {

QString exeBaseNameOf(const QString& fileName)
{
    const qsizetype length = fileName.size();
    if (length >= 4 && fileName.at(length - 4) == QLatin1Char('.'))
        return fileName.left(length - 4);
    return fileName;
}

void computeProgramLocations(FileLocations& locations, const QString& exeFilePath)
{
    const qsizetype slash = exeFilePath.lastIndexOf(QLatin1Char('/'));
    locations.exeFolder = exeFilePath.left(slash + 1);
    locations.exeBaseName = exeBaseNameOf(exeFilePath.mid(slash + 1));
    locations.middleClickHelperPath = locations.exeFolder + QStringLiteral("MiddleClickForCorvantis");
    locations.rightClickHelperPath = locations.exeFolder + QStringLiteral("RightClickForCorvantis");
}

void computeDataLocations(FileLocations& locations)
{
    locations.dataFolder = locations.exeFolder + locations.exeBaseName + QStringLiteral("_Files/");
    locations.translationsFolder = locations.dataFolder + QStringLiteral("Translations/");
    locations.currentTranslationFile = locations.translationsFolder + QStringLiteral("Current.txt");
    locations.englishTranslationFile = locations.translationsFolder + QStringLiteral("English.txt");
    locations.settingsFile = locations.dataFolder + locations.exeBaseName;
    locations.helpFile = locations.settingsFile + QStringLiteral(".html");
}

namespace {

// The XDG data home: $XDG_DATA_HOME when it is an absolute path (a relative
// one is invalid and ignored), else $HOME/.local/share. Ends in '/'.
QString dataHomeIn(const QProcessEnvironment& environment)
{
    QString folder = environment.value(QStringLiteral("XDG_DATA_HOME"));
    if (!folder.startsWith(QLatin1Char('/'))) {
        QString home = environment.value(QStringLiteral("HOME"));
        if (!home.startsWith(QLatin1Char('/')))
            home = QDir::homePath();
        folder = home + QStringLiteral("/.local/share");
    }
    folder = QDir::cleanPath(folder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

void computeDataLocations(FileLocations& locations, bool exeFolderWritable, const QProcessEnvironment& environment)
{
    computeDataLocations(locations);
    if (exeFolderWritable)
        return;
    locations.dataFolder = dataHomeIn(environment) + QStringLiteral("corvantis/");
    locations.translationsFolder = locations.dataFolder + QStringLiteral("Translations/");
    locations.currentTranslationFile = locations.translationsFolder + QStringLiteral("Current.txt");
    locations.englishTranslationFile = locations.translationsFolder + QStringLiteral("English.txt");
    locations.settingsFile = locations.dataFolder + locations.exeBaseName;
    // <prefix>/lib/corvantis/ -> <prefix>/share/corvantis/corvantis.html
    locations.helpFile =
        QDir::cleanPath(locations.exeFolder + QStringLiteral("../../share/corvantis/corvantis.html"));
}

bool isWritableFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    return !path.isEmpty() && ::access(path.constData(), W_OK | X_OK) == 0;
}

void makeDataFolderParents(const FileLocations& locations)
{
    QString parent = locations.dataFolder;
    while (parent.endsWith(QLatin1Char('/')) && parent.size() > 1)
        parent.chop(1);
    parent = parent.left(parent.lastIndexOf(QLatin1Char('/')) + 1);
    if (parent.isEmpty() || QFileInfo(parent).isDir())
        return;
    // Folder by folder from the top, so that each new one is private.
    QString path;
    for (const QString& part : parent.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        if (!QFileInfo(path).isDir() && !QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return;
    }
}

QString scratchRecordingIn(const QString& runtimeFolder)
{
    QString folder = runtimeFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("CorvantisTemp.wav");
}

} // namespace corvantis
