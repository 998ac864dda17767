#pragma once

#include <QProcessEnvironment>
#include <QString>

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
    QString settingsFile;
    QString helpFile;
    QString scratchRecording; // empty until computed
};

// The program file's name without a final four-character extension such as
// ".exe", where it has one: "corvantis" stays, "Rec.exe" gives "Rec".
QString exeBaseNameOf(const QString& fileName);

// The folder of the program file, its base name, and the paths that follow
// from them: the helper programs beside it and the data folder named after it.
void computeProgramLocations(FileLocations& locations, const QString& exeFilePath);
void computeDataLocations(FileLocations& locations);

// Where the data folder and the help page are, from the program's folder
// (computeProgramLocations first). A copy in a folder its user can write
// (the build tree, a portable copy) keeps its data beside itself, as above.
// An installed program (in <prefix>/lib/corvantis/, which its user cannot
// write) keeps them per user, in ${XDG_DATA_HOME:-$HOME/.local/share}/corvantis/,
// and its help page is <prefix>/share/corvantis/corvantis.html.
void computeDataLocations(FileLocations& locations, bool exeFolderWritable, const QProcessEnvironment& environment);

// Whether the running user may create files in the folder.
bool isWritableFolder(const QString& folder);

// The per-user data folder of an installed program needs the folders above
// it (~/.local/share on a fresh account); the English template creates the
// data folder itself. Creates them, mode 0700, where missing; a failure
// shows later, when the template cannot be written.
void makeDataFolderParents(const FileLocations& locations);

// The scratch recording "CorvantisTemp.wav" in the per-user runtime folder.
QString scratchRecordingIn(const QString& runtimeFolder);

} // namespace corvantis
