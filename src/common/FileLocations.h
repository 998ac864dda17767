#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace corvantis {

// Every path that the program derives, computed once while the main window
// is created. Folders end in '/'. Nothing is tested for existence here.
struct FileLocations {
    QString exeFolder;
    QString exeBaseName;
    QString middleClickHelperPath;
    QString rightClickHelperPath;
    QString dataFolder;
    QString translationsFolder;
    QString currentTranslationFile;
    QString englishTranslationFile;
    // The window settings record; options.ini lives in the same folder
    // (settingsFolderOf), so this is the one place that says where both are.
    QString settingsFile;
    QString helpFile;
    // Where an earlier install kept the settings (with its translations, in
    // the per-user data folder); empty when that is where they are now.
    QString earlierSettingsFolder;
    QString scratchRecording; // empty until computed
};

// The program file's name without a final four-character extension such as
// ".exe", where it has one: "corvantis" stays, "Rec.exe" gives "Rec".
QString exeBaseNameOf(const QString& fileName);

// The folder of the program file, its base name, and the paths that follow
// from them: the helper programs beside it and the data folder named after it.
void computeProgramLocations(FileLocations& locations, const QString& exeFilePath);
void computeDataLocations(FileLocations& locations);

// Where the data folder, the settings and the help page are, from the
// program's folder (computeProgramLocations first). A copy of the user's
// own (the build tree, a portable copy) keeps everything beside itself, as
// above. An installed program (in <prefix>/lib/corvantis/) keeps them per
// user, whoever runs it, root included: its translations in
// ${XDG_DATA_HOME:-$HOME/.local/share}/corvantis/, its settings file and
// options.ini in ${XDG_CONFIG_HOME:-$HOME/.config}/corvantis/; its help page
// is <prefix>/share/corvantis/corvantis.html.
void computeDataLocations(FileLocations& locations, bool installed, const QProcessEnvironment& environment);

// The file that the installation (cmake --install, the Debian package)
// puts beside the program, and only there: it tells an installed program
// from a copy of the user's own. Whether the folder can be written says
// nothing, since root can write every folder and a user may keep a copy in
// a folder of their own that they made read-only.
inline constexpr char kInstalledMarker[] = "installed-layout";

// Whether the program in this folder (ending in '/') is an installed one:
// the marker is a regular file there.
bool isInstalledCopy(const QString& exeFolder);

// The per-user data folder of an installed program needs the folders above
// it (~/.local/share on a fresh account); the English template creates the
// data folder itself. Creates them, mode 0700, where missing; a failure
// shows later, when the template cannot be written.
void makeDataFolderParents(const FileLocations& locations);

// The folder of the settings file, ending in '/': options.ini is there too.
QString settingsFolderOf(const FileLocations& locations);

// The settings folder of an installed program, made (mode 0700, with the
// folders above it) where missing; the data folder of a portable copy is
// the English template's to make. A failure shows when the settings are
// written.
void makeSettingsFolder(const FileLocations& locations);

// The names of the files kept in the settings folder: the settings record
// and options.ini.
QStringList settingsFileNames(const FileLocations& locations);

// The scratch recording "CorvantisTemp.wav" in the per-user runtime folder.
QString scratchRecordingIn(const QString& runtimeFolder);

} // namespace corvantis
