// The paths that the program derives from its own file name.

#include "FileLocations.h"

#include <QTest>

using namespace corvantis;

class FileLocationsTest : public QObject {
    Q_OBJECT

private slots:
    void followTheProgramFile_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("dataFolder");
        QTest::addColumn<QString>("settingsFile");
        QTest::addColumn<QString>("helpFile");
        QTest::addColumn<QString>("englishFile");
        QTest::addColumn<QString>("middleHelper");

        QTest::newRow("the recorder") << "/opt/corvantis/corvantis" << "/opt/corvantis/corvantis_Files/"
                                      << "/opt/corvantis/corvantis_Files/corvantis"
                                      << "/opt/corvantis/corvantis_Files/corvantis.html"
                                      << "/opt/corvantis/corvantis_Files/Translations/English.txt"
                                      << "/opt/corvantis/MiddleClickForCorvantis";
        QTest::newRow("a copy under another name") << "/opt/corvantis/corvantis2" << "/opt/corvantis/corvantis2_Files/"
                                                   << "/opt/corvantis/corvantis2_Files/corvantis2"
                                                   << "/opt/corvantis/corvantis2_Files/corvantis2.html"
                                                   << "/opt/corvantis/corvantis2_Files/Translations/English.txt"
                                                   << "/opt/corvantis/MiddleClickForCorvantis";
        QTest::newRow("a name ending in .exe") << "/home/u/Rec.exe" << "/home/u/Rec_Files/"
                                               << "/home/u/Rec_Files/Rec" << "/home/u/Rec_Files/Rec.html"
                                               << "/home/u/Rec_Files/Translations/English.txt"
                                               << "/home/u/MiddleClickForCorvantis";
        QTest::newRow("a dot that starts no extension") << "/a/rec.v2x1" << "/a/rec.v2x1_Files/"
                                                        << "/a/rec.v2x1_Files/rec.v2x1" << "/a/rec.v2x1_Files/rec.v2x1.html"
                                                        << "/a/rec.v2x1_Files/Translations/English.txt"
                                                        << "/a/MiddleClickForCorvantis";
        QTest::newRow("nothing but an extension") << "/a/.exe" << "/a/_Files/" << "/a/_Files/" << "/a/_Files/.html"
                                                  << "/a/_Files/Translations/English.txt"
                                                  << "/a/MiddleClickForCorvantis";
        QTest::newRow("a short name without extension") << "/a/rec" << "/a/rec_Files/" << "/a/rec_Files/rec"
                                                        << "/a/rec_Files/rec.html"
                                                        << "/a/rec_Files/Translations/English.txt"
                                                        << "/a/MiddleClickForCorvantis";
    }

    void followTheProgramFile()
    {
        QFETCH(QString, program);
        FileLocations locations;
        computeProgramLocations(locations, program);
        computeDataLocations(locations);
        QTEST(locations.dataFolder, "dataFolder");
        QTEST(locations.settingsFile, "settingsFile");
        QTEST(locations.helpFile, "helpFile");
        QTEST(locations.englishTranslationFile, "englishFile");
        QTEST(locations.middleClickHelperPath, "middleHelper");
        QCOMPARE(locations.rightClickHelperPath,
                 locations.exeFolder + QStringLiteral("RightClickForCorvantis"));
        QCOMPARE(locations.currentTranslationFile, locations.translationsFolder + QStringLiteral("Current.txt"));
        QCOMPARE(locations.translationsFolder, locations.dataFolder + QStringLiteral("Translations/"));
    }

    void scratchRecordingKeepsItsNameInTheRuntimeFolder()
    {
        QCOMPARE(scratchRecordingIn(QStringLiteral("/run/user/1000/")), QStringLiteral("/run/user/1000/CorvantisTemp.wav"));
        QCOMPARE(scratchRecordingIn(QStringLiteral("/tmp")), QStringLiteral("/tmp/CorvantisTemp.wav"));
    }
};

QTEST_GUILESS_MAIN(FileLocationsTest)
#include "tst_filelocations.moc"
