/*
 * Builds a FileLocations record from the program's own file path. computeProgramLocations must run
 * first, because both computeDataLocations overloads read the exeFolder and exeBaseName it sets.
 * The installed overload starts from the portable layout, then moves data and settings into
 * per-user XDG folders. The make* functions create missing folders with owner-only permissions.
 */
#include "common/FileLocations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace corvantis {

QString exeBaseNameOf(const QString& fileName)
{
    const qsizetype length = fileName.size();
    // Only a dot exactly four characters from the end counts: "Rec.exe" gives "Rec", "a.tar.gz"
    // stays whole, and ".exe" alone gives an empty name.
    if (length >= 4 && fileName.at(length - 4) == QLatin1Char('.'))
        return fileName.left(length - 4);
    return fileName;
}

void computeProgramLocations(FileLocations& locations, const QString& exeFilePath)
{
    // With no '/', lastIndexOf gives -1, so exeFolder is empty and the whole path is the file
    // name; "/opt/x/Rec.exe" gives "/opt/x/" and "Rec".
    const qsizetype slash = exeFilePath.lastIndexOf(QLatin1Char('/'));
    locations.exeFolder = exeFilePath.left(slash + 1);
    locations.exeBaseName = exeBaseNameOf(exeFilePath.mid(slash + 1));
    locations.middleClickHelperPath = locations.exeFolder + QStringLiteral("MiddleClickForCorvantis");
    locations.rightClickHelperPath = locations.exeFolder + QStringLiteral("RightClickForCorvantis");
}

void computeDataLocations(FileLocations& locations)
{
    // For "/opt/x/" and "Rec": data folder "/opt/x/Rec_Files/", settings "/opt/x/Rec_Files/Rec",
    // help "/opt/x/Rec_Files/Rec.html".
    locations.dataFolder = locations.exeFolder + locations.exeBaseName + QStringLiteral("_Files/");
    locations.translationsFolder = locations.dataFolder + QStringLiteral("Translations/");
    locations.currentTranslationFile = locations.translationsFolder + QStringLiteral("Current.txt");
    locations.englishTranslationFile = locations.translationsFolder + QStringLiteral("English.txt");
    locations.settingsFile = locations.dataFolder + locations.exeBaseName;
    locations.helpFile = locations.settingsFile + QStringLiteral(".html");
}

namespace {

// An XDG base folder: the variable's value when it is an absolute path (a
// relative one is invalid and ignored), else the fallback under $HOME.
// Ends in '/'.
QString xdgFolderIn(const QProcessEnvironment& environment, const char* variable, const char* underHome)
{
    QString folder = environment.value(QLatin1String(variable));
    // An unset or empty variable also fails this test and takes the fallback.
    if (!folder.startsWith(QLatin1Char('/'))) {
        QString home = environment.value(QStringLiteral("HOME"));
        if (!home.startsWith(QLatin1Char('/')))
            home = QDir::homePath();
        folder = home + QLatin1Char('/') + QLatin1String(underHome);
    }
    // cleanPath strips a trailing '/' and collapses "..", so the slash is appended afterwards.
    folder = QDir::cleanPath(folder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Makes the folder and those above it that are missing, each mode 0700,
// from the top. Stops at the first that cannot be made.
void makeFolderPath(const QString& folder)
{
    QString path;
    // From the top down, "/home/u/.config/x/" tries "/home", "/home/u" and so on; existing folders
    // are skipped.
    for (const QString& part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        if (!QFileInfo(path).isDir() && !QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return;
    }
}

} // namespace

void computeDataLocations(FileLocations& locations, bool installed, const QProcessEnvironment& environment)
{
    // Every data field gets its portable value first; an installed program overrides each one
    // below.
    computeDataLocations(locations);
    if (!installed)
        return;
    locations.dataFolder = xdgFolderIn(environment, "XDG_DATA_HOME", ".local/share") + QStringLiteral("corvantis/");
    locations.translationsFolder = locations.dataFolder + QStringLiteral("Translations/");
    locations.currentTranslationFile = locations.translationsFolder + QStringLiteral("Current.txt");
    locations.englishTranslationFile = locations.translationsFolder + QStringLiteral("English.txt");
    locations.settingsFile =
        xdgFolderIn(environment, "XDG_CONFIG_HOME", ".config") + QStringLiteral("corvantis/") + locations.exeBaseName;
    // With default XDG folders, settings are under ~/.config and data under ~/.local/share, so the
    // data folder is recorded; if both variables name one folder, it stays empty.
    if (settingsFolderOf(locations) != locations.dataFolder)
        locations.earlierSettingsFolder = locations.dataFolder;
    // <prefix>/lib/corvantis/ -> <prefix>/share/corvantis/corvantis.html
    locations.helpFile = QDir::cleanPath(locations.exeFolder + QStringLiteral("../../share/corvantis/corvantis.html"));
}

bool isInstalledCopy(const QString& exeFolder)
{
    // An empty folder would make the marker a relative path resolved against the working
    // directory.
    if (exeFolder.isEmpty())
        return false;
    const QFileInfo marker(exeFolder + QLatin1String(kInstalledMarker));
    return marker.isFile();
}

void makeDataFolderParents(const FileLocations& locations)
{
    QString parent = locations.dataFolder;
    while (parent.endsWith(QLatin1Char('/')) && parent.size() > 1)
        parent.chop(1);
    // Drops the last component: "/home/u/.local/share/corvantis/" becomes "/home/u/.local/share/";
    // a bare "/" stays "/" and already exists.
    parent = parent.left(parent.lastIndexOf(QLatin1Char('/')) + 1);
    if (parent.isEmpty() || QFileInfo(parent).isDir())
        return;
    // Folder by folder from the top, so that each new one is private.
    makeFolderPath(parent);
}

QString settingsFolderOf(const FileLocations& locations)
{
    // Everything up to and including the last '/'; empty when settingsFile has none.
    return locations.settingsFile.left(locations.settingsFile.lastIndexOf(QLatin1Char('/')) + 1);
}

void makeSettingsFolder(const FileLocations& locations)
{
    const QString folder = settingsFolderOf(locations);
    // In a portable copy, the settings file sits in the data folder, so that folder is left to the
    // English template to create.
    if (folder.isEmpty() || folder == locations.dataFolder || QFileInfo(folder).isDir())
        return;
    makeFolderPath(folder);
}

QStringList settingsFileNames(const FileLocations& locations)
{
    // The first name is settingsFile without its folder, "Rec" for "/opt/x/Rec_Files/Rec".
    return {locations.settingsFile.mid(settingsFolderOf(locations).size()), QStringLiteral("options.ini")};
}

QString scratchRecordingIn(const QString& runtimeFolder)
{
    QString folder = runtimeFolder;
    // "/run/user/5" and "/run/user/5/" both give "/run/user/5/CorvantisTemp.wav".
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("CorvantisTemp.wav");
}

} // namespace corvantis
