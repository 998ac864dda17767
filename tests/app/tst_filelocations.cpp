// The paths that the program derives from its own file name.

#include "common/FileLocations.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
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

    void installedProgramKeepsItsDataPerUser_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QString>("xdgDataHome");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("dataFolder");
        QTest::addColumn<QString>("settingsFile");
        QTest::addColumn<QString>("helpFile");

        QTest::newRow("portable copy in a writable folder")
            << "/home/u/apps/corvantis" << true << "/home/u/data" << "/home/u" << "/home/u/apps/corvantis_Files/"
            << "/home/u/apps/corvantis_Files/corvantis" << "/home/u/apps/corvantis_Files/corvantis.html";
        QTest::newRow("installed, default data home")
            << "/usr/lib/corvantis/corvantis" << false << "" << "/home/u" << "/home/u/.local/share/corvantis/"
            << "/home/u/.local/share/corvantis/corvantis" << "/usr/share/corvantis/corvantis.html";
        QTest::newRow("installed under /usr/local, XDG_DATA_HOME set")
            << "/usr/local/lib/corvantis/corvantis" << false << "/srv/d/" << "/home/u" << "/srv/d/corvantis/"
            << "/srv/d/corvantis/corvantis" << "/usr/local/share/corvantis/corvantis.html";
        QTest::newRow("relative XDG_DATA_HOME is ignored")
            << "/opt/x/lib/corvantis/corvantis" << false << "rel/data" << "/home/v" << "/home/v/.local/share/corvantis/"
            << "/home/v/.local/share/corvantis/corvantis" << "/opt/x/share/corvantis/corvantis.html";
        QTest::newRow("home with a trailing slash")
            << "/usr/lib/corvantis/corvantis" << false << "" << "/home/w/" << "/home/w/.local/share/corvantis/"
            << "/home/w/.local/share/corvantis/corvantis" << "/usr/share/corvantis/corvantis.html";
    }

    void installedProgramKeepsItsDataPerUser()
    {
        QFETCH(QString, program);
        QFETCH(bool, writable);
        QFETCH(QString, xdgDataHome);
        QFETCH(QString, home);
        QProcessEnvironment environment;
        if (!xdgDataHome.isEmpty())
            environment.insert(QStringLiteral("XDG_DATA_HOME"), xdgDataHome);
        environment.insert(QStringLiteral("HOME"), home);

        FileLocations locations;
        computeProgramLocations(locations, program);
        computeDataLocations(locations, writable, environment);
        QTEST(locations.dataFolder, "dataFolder");
        QTEST(locations.settingsFile, "settingsFile");
        QTEST(locations.helpFile, "helpFile");
        QCOMPARE(locations.translationsFolder, locations.dataFolder + QStringLiteral("Translations/"));
        QCOMPARE(locations.englishTranslationFile, locations.translationsFolder + QStringLiteral("English.txt"));
        QCOMPARE(locations.currentTranslationFile, locations.translationsFolder + QStringLiteral("Current.txt"));
        // The helpers stay beside the program either way.
        QCOMPARE(locations.middleClickHelperPath, locations.exeFolder + QStringLiteral("MiddleClickForCorvantis"));
    }

    void writableFolderIsOneTheUserMayWriteIn()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(isWritableFolder(folder.path() + QLatin1Char('/')));
        QVERIFY(!isWritableFolder(folder.path() + QStringLiteral("/missing/")));
        QVERIFY(!isWritableFolder(QString()));
    }

    void dataFolderParentsAreMadePrivate()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("HOME"), home.path());
        FileLocations locations;
        computeProgramLocations(locations, QStringLiteral("/usr/lib/corvantis/corvantis"));
        computeDataLocations(locations, false, environment);

        makeDataFolderParents(locations);
        const QFileInfo share(home.path() + QStringLiteral("/.local/share"));
        QVERIFY(share.isDir());
        const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        QCOMPARE((share.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser)).toInt(),
                 ownerOnly.toInt());
        // The data folder itself is the English template's to make.
        QVERIFY(!QFileInfo::exists(locations.dataFolder));

        // Made again over what exists: nothing changes, nothing fails.
        makeDataFolderParents(locations);
        QVERIFY(share.isDir());
    }

    void scratchRecordingKeepsItsNameInTheRuntimeFolder()
    {
        QCOMPARE(scratchRecordingIn(QStringLiteral("/run/user/1000/")), QStringLiteral("/run/user/1000/CorvantisTemp.wav"));
        QCOMPARE(scratchRecordingIn(QStringLiteral("/tmp")), QStringLiteral("/tmp/CorvantisTemp.wav"));
    }
};

QTEST_GUILESS_MAIN(FileLocationsTest)
#include "tst_filelocations.moc"
