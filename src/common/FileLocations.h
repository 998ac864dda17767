#pragma once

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

// The scratch recording "CorvantisTemp.wav" in the per-user runtime folder.
QString scratchRecordingIn(const QString& runtimeFolder);

} // namespace corvantis
