#include "FileLocations.h"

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

QString scratchRecordingIn(const QString& runtimeFolder)
{
    QString folder = runtimeFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("CorvantisTemp.wav");
}

} // namespace corvantis
