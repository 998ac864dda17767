// The paths that the program derives from its own file name.

#include "common/FileLocations.h"
#include "platform/FileMoveOnce.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace corvantis;

namespace {

// The locations of the installed program for a user with this environment.
FileLocations installedLocations(const QProcessEnvironment& environment)
{
    // The program sits in /usr/lib/corvantis/, so data locations are worked out as for an
    // installed copy. The help file is then looked for under /usr/share/corvantis/.
    FileLocations locations;
    computeProgramLocations(locations, QStringLiteral("/usr/lib/corvantis/corvantis"));
    computeDataLocations(locations, true, environment);
    return locations;
}

// An environment with nothing but HOME.
QProcessEnvironment homeOnly(const QString& home)
{
    // Only HOME is set, so every XDG folder falls back to its default under that home.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), home);
    return environment;
}

} // namespace

// Checks the paths worked out from the program's file name and the user's environment. Also checks
// the one-time move of settings from an earlier install, the folder permissions, the install
// marker and the scratch recording's name.
class FileLocationsTest : public QObject {
    Q_OBJECT

private slots:
    // Every path hangs off the program's folder and its base name, which is the file name with a
    // trailing .exe removed. The middle-click helper stays beside the program itself, not in the
    // _Files folder.
    void followTheProgramFile_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("dataFolder");
        QTest::addColumn<QString>("settingsFile");
        QTest::addColumn<QString>("helpFile");
        QTest::addColumn<QString>("englishFile");
        QTest::addColumn<QString>("middleHelper");

        QTest::newRow("the recorder") << "/opt/corvantis/corvantis"
                                      << "/opt/corvantis/corvantis_Files/"
                                      << "/opt/corvantis/corvantis_Files/corvantis"
                                      << "/opt/corvantis/corvantis_Files/corvantis.html"
                                      << "/opt/corvantis/corvantis_Files/Translations/English.txt"
                                      << "/opt/corvantis/MiddleClickForCorvantis";
        // A renamed copy gets its own _Files folder and settings file named after itself. The
        // translation file and the helper keep their fixed names.
        QTest::newRow("a copy under another name") << "/opt/corvantis/corvantis2"
                                                   << "/opt/corvantis/corvantis2_Files/"
                                                   << "/opt/corvantis/corvantis2_Files/corvantis2"
                                                   << "/opt/corvantis/corvantis2_Files/corvantis2.html"
                                                   << "/opt/corvantis/corvantis2_Files/Translations/English.txt"
                                                   << "/opt/corvantis/MiddleClickForCorvantis";
        // Rec.exe loses its .exe, so the folder is Rec_Files/ and the settings file is Rec rather
        // than Rec.exe.
        QTest::newRow("a name ending in .exe") << "/home/u/Rec.exe"
                                               << "/home/u/Rec_Files/"
                                               << "/home/u/Rec_Files/Rec"
                                               << "/home/u/Rec_Files/Rec.html"
                                               << "/home/u/Rec_Files/Translations/English.txt"
                                               << "/home/u/MiddleClickForCorvantis";
        // Only .exe counts as an extension here. rec.v2x1 keeps its whole name in every derived
        // path.
        QTest::newRow("a dot that starts no extension") << "/a/rec.v2x1"
                                                        << "/a/rec.v2x1_Files/"
                                                        << "/a/rec.v2x1_Files/rec.v2x1"
                                                        << "/a/rec.v2x1_Files/rec.v2x1.html"
                                                        << "/a/rec.v2x1_Files/Translations/English.txt"
                                                        << "/a/MiddleClickForCorvantis";
        // Removing .exe from .exe leaves an empty base name. The folder is then just _Files/, the
        // settings file is the folder itself, and the help file is .html.
        QTest::newRow("nothing but an extension") << "/a/.exe"
                                                  << "/a/_Files/"
                                                  << "/a/_Files/"
                                                  << "/a/_Files/.html"
                                                  << "/a/_Files/Translations/English.txt"
                                                  << "/a/MiddleClickForCorvantis";
        QTest::newRow("a short name without extension") << "/a/rec"
                                                        << "/a/rec_Files/"
                                                        << "/a/rec_Files/rec"
                                                        << "/a/rec_Files/rec.html"
                                                        << "/a/rec_Files/Translations/English.txt"
                                                        << "/a/MiddleClickForCorvantis";
    }

    // The data locations take no install flag or environment here, and every expected path lies
    // beside the program. So these rows test the copy-beside-the-program layout only.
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
        // These three checks hold for every row and need no column of their own: right-click
        // helper beside the program, translations folder inside the data folder, Current.txt
        // inside it.
        QCOMPARE(locations.rightClickHelperPath, locations.exeFolder + QStringLiteral("RightClickForCorvantis"));
        QCOMPARE(locations.currentTranslationFile, locations.translationsFolder + QStringLiteral("Current.txt"));
        QCOMPARE(locations.translationsFolder, locations.dataFolder + QStringLiteral("Translations/"));
    }

    // An installed copy splits its files: data under the XDG data home, settings under the XDG
    // config home, help under the prefix's share folder. earlierSettingsFolder names where
    // settings lived before, and is empty when nothing is to be moved.
    void installedProgramKeepsItsDataPerUser_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("xdgDataHome");
        QTest::addColumn<QString>("xdgConfigHome");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("dataFolder");
        QTest::addColumn<QString>("settingsFile");
        QTest::addColumn<QString>("helpFile");
        QTest::addColumn<QString>("earlierSettingsFolder");

        // Not installed: the XDG variables are set but ignored, and everything stays beside the
        // program. With no earlier install, earlierSettingsFolder is empty.
        QTest::newRow("a copy of the user's own") << "/home/u/apps/corvantis" << false << "/home/u/data"
                                                  << "/home/u/conf"
                                                  << "/home/u"
                                                  << "/home/u/apps/corvantis_Files/"
                                                  << "/home/u/apps/corvantis_Files/corvantis"
                                                  << "/home/u/apps/corvantis_Files/corvantis.html"
                                                  << "";
        // With no XDG variables, data goes to HOME/.local/share/corvantis/ and settings to
        // HOME/.config/corvantis/corvantis. The help file comes from /usr/lib/corvantis/ by
        // swapping lib for share. The earlier settings folder is the data folder.
        QTest::newRow("installed, default data and config homes") << "/usr/lib/corvantis/corvantis" << true << ""
                                                                  << ""
                                                                  << "/home/u"
                                                                  << "/home/u/.local/share/corvantis/"
                                                                  << "/home/u/.config/corvantis/corvantis"
                                                                  << "/usr/share/corvantis/corvantis.html"
                                                                  << "/home/u/.local/share/corvantis/";
        // The trailing slash of /srv/d/ gives no double slash in /srv/d/corvantis/. The /usr/local
        // prefix carries over to the help file.
        QTest::newRow("installed under /usr/local, XDG_DATA_HOME and XDG_CONFIG_HOME set")
            << "/usr/local/lib/corvantis/corvantis" << true << "/srv/d/"
            << "/srv/c"
            << "/home/u"
            << "/srv/d/corvantis/"
            << "/srv/c/corvantis/corvantis"
            << "/usr/local/share/corvantis/corvantis.html"
            << "/srv/d/corvantis/";
        // rel/data and rel/conf are not absolute, so both fall back to the defaults under HOME,
        // /home/v. The /opt/x prefix still decides the help path.
        QTest::newRow("relative XDG homes are ignored") << "/opt/x/lib/corvantis/corvantis" << true << "rel/data"
                                                        << "rel/conf"
                                                        << "/home/v"
                                                        << "/home/v/.local/share/corvantis/"
                                                        << "/home/v/.config/corvantis/corvantis"
                                                        << "/opt/x/share/corvantis/corvantis.html"
                                                        << "/home/v/.local/share/corvantis/";
        // /home/w/ yields /home/w/.local/share/corvantis/, with no doubled slash after the home.
        QTest::newRow("home with a trailing slash") << "/usr/lib/corvantis/corvantis" << true << ""
                                                    << ""
                                                    << "/home/w/"
                                                    << "/home/w/.local/share/corvantis/"
                                                    << "/home/w/.config/corvantis/corvantis"
                                                    << "/usr/share/corvantis/corvantis.html"
                                                    << "/home/w/.local/share/corvantis/";
        // Data and settings both land in /home/u/x/corvantis/. The old settings file would be the
        // new one, so earlierSettingsFolder is empty and nothing is moved.
        QTest::newRow("config and data homes the same folder") << "/usr/lib/corvantis/corvantis" << true << "/home/u/x"
                                                               << "/home/u/x/"
                                                               << "/home/u"
                                                               << "/home/u/x/corvantis/"
                                                               << "/home/u/x/corvantis/corvantis"
                                                               << "/usr/share/corvantis/corvantis.html"
                                                               << "";
    }

    // An empty column leaves the variable unset, so the code under test sees it as missing, not as
    // set to empty.
    void installedProgramKeepsItsDataPerUser()
    {
        QFETCH(QString, program);
        QFETCH(bool, installed);
        QFETCH(QString, xdgDataHome);
        QFETCH(QString, xdgConfigHome);
        QFETCH(QString, home);
        QProcessEnvironment environment;
        if (!xdgDataHome.isEmpty())
            environment.insert(QStringLiteral("XDG_DATA_HOME"), xdgDataHome);
        if (!xdgConfigHome.isEmpty())
            environment.insert(QStringLiteral("XDG_CONFIG_HOME"), xdgConfigHome);
        environment.insert(QStringLiteral("HOME"), home);

        FileLocations locations;
        computeProgramLocations(locations, program);
        computeDataLocations(locations, installed, environment);
        QTEST(locations.dataFolder, "dataFolder");
        QTEST(locations.settingsFile, "settingsFile");
        QTEST(locations.helpFile, "helpFile");
        QTEST(locations.earlierSettingsFolder, "earlierSettingsFolder");
        // options.ini goes with the settings record.
        QCOMPARE(settingsFolderOf(locations) + settingsFileNames(locations).front(), locations.settingsFile);
        QVERIFY(settingsFileNames(locations).contains(QStringLiteral("options.ini")));
        QCOMPARE(locations.translationsFolder, locations.dataFolder + QStringLiteral("Translations/"));
        QCOMPARE(locations.englishTranslationFile, locations.translationsFolder + QStringLiteral("English.txt"));
        QCOMPARE(locations.currentTranslationFile, locations.translationsFolder + QStringLiteral("Current.txt"));
        // The helpers stay beside the program either way.
        QCOMPARE(locations.middleClickHelperPath, locations.exeFolder + QStringLiteral("MiddleClickForCorvantis"));
    }

    // Each row sets up the old and new settings places, runs moveFileOnce, then checks what stands
    // at both places. The old file is only removed when the target ends up holding its content.
    void settingsOfAnEarlierInstallMoveOnce_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QByteArray>("oldAfter");    // content at the old place afterwards, "-" for none
        QTest::addColumn<QByteArray>("targetAfter"); // content at the new place afterwards, "-" for none

        QTest::newRow("moved") << "plain" << int(MoveOutcome::Moved) << QByteArray("-") << QByteArray("old settings");
        QTest::newRow("moved to another file system")
            << "other file system" << int(MoveOutcome::Moved) << QByteArray("-") << QByteArray("old settings");
        QTest::newRow("a newer file is there: both kept")
            << "newer there" << int(MoveOutcome::TargetKept) << QByteArray("old settings") << QByteArray("newer");
        QTest::newRow("a folder stands at the new name: the old file stays")
            << "folder in the way" << int(MoveOutcome::TargetKept) << QByteArray("old settings") << QByteArray("-");
        QTest::newRow("the new folder cannot be made: the old file stays")
            << "no new folder" << int(MoveOutcome::Failed) << QByteArray("old settings") << QByteArray("-");
        QTest::newRow("nothing there") << "nothing" << int(MoveOutcome::NothingToMove) << QByteArray("-")
                                       << QByteArray("-");
    }

    // The move runs twice: the second run must leave both places as the first left them.
    // Afterwards the settings folder must hold nothing beyond the target.
    void settingsOfAnEarlierInstallMoveOnce()
    {
        QFETCH(QString, situation);
        QFETCH(int, outcome);
        QFETCH(QByteArray, oldAfter);
        QFETCH(QByteArray, targetAfter);

        QTemporaryDir home;
        // tmpfs in /dev/shm, where the disk is another file system.
        QTemporaryDir elsewhere(QStringLiteral("/dev/shm/corvantis-test-XXXXXX"));
        // Only home must exist. elsewhere is needed by the other-file-system row alone, which
        // checks it itself.
        QVERIFY(home.isValid());
        QProcessEnvironment environment = homeOnly(home.path());
        if (situation == QLatin1String("other file system")) {
            struct stat homeFs {
            }, otherFs{};
            // Equal st_dev means both folders are on one file system. A rename would then work,
            // and the cross-device path would go untested, so the row is skipped.
            if (!elsewhere.isValid() || ::stat(QFile::encodeName(home.path()).constData(), &homeFs) != 0
                || ::stat(QFile::encodeName(elsewhere.path()).constData(), &otherFs) != 0
                || homeFs.st_dev == otherFs.st_dev)
                QSKIP("no second file system here");
            // Settings now go to the tmpfs while the old file stays under home's data folder. This
            // forces a move across file systems.
            environment.insert(QStringLiteral("XDG_CONFIG_HOME"), elsewhere.path());
        }
        const FileLocations locations = installedLocations(environment);
        // The old settings file has the same name, corvantis, but sits in the earlier folder,
        // which here is the data folder.
        const QString old = locations.earlierSettingsFolder + QStringLiteral("corvantis");
        const QString target = locations.settingsFile;
        // True only when the file opens and every byte is written.
        const auto write = [](const QString& path, const QByteArray& content) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
        };
        // Returns "-" for a path that cannot be opened, the same marker the rows use for nothing
        // there.
        const auto contentOf = [](const QString& path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("-");
        };

        if (situation != QLatin1String("nothing")) {
            QVERIFY(QDir().mkpath(locations.earlierSettingsFolder));
            QVERIFY(write(old, "old settings"));
        }
        // A plain file at HOME/.config/corvantis blocks the settings folder. makeSettingsFolder
        // below then cannot make it, and its result is not checked.
        if (situation == QLatin1String("no new folder")) {
            // A file where the settings folder should be.
            QVERIFY(QDir().mkpath(home.path() + QStringLiteral("/.config")));
            QVERIFY(write(home.path() + QStringLiteral("/.config/corvantis"), "in the way"));
        }
        // Made before the rows that put something at the target, so that "newer" and the folder
        // have a parent to go into.
        makeSettingsFolder(locations);
        if (situation == QLatin1String("newer there"))
            QVERIFY(write(target, "newer"));
        if (situation == QLatin1String("folder in the way"))
            QVERIFY(QDir().mkpath(target));

        // Compared as int because the outcome column holds the enum as int.
        QCOMPARE(int(moveFileOnce(old, target)), outcome);
        QCOMPARE(contentOf(old), oldAfter);
        // isFile is checked first because the folder row leaves a directory at the target, which
        // must read as nothing there.
        QCOMPARE(QFileInfo(target).isFile() ? contentOf(target) : QByteArray("-"), targetAfter);
        // Once only: a second run changes nothing.
        moveFileOnce(old, target);
        QCOMPARE(contentOf(old), oldAfter);
        QCOMPARE(QFileInfo(target).isFile() ? contentOf(target) : QByteArray("-"), targetAfter);
        // No half-written copy is left beside the target.
        const QStringList beside =
            QDir(settingsFolderOf(locations)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // The target itself may be the one entry. A temporary copy left by an unfinished move
        // would make it two, and the names are printed on failure.
        QVERIFY2(beside.size() <= 1, qPrintable(beside.join(QLatin1Char(' '))));
    }

    // Both the ~/.config parent that makeSettingsFolder creates and the settings folder itself
    // must lack every group and other permission bit.
    void settingsFolderIsMadePrivate()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const FileLocations locations = installedLocations(homeOnly(home.path()));
        makeSettingsFolder(locations);
        for (const QString& folder : {home.path() + QStringLiteral("/.config"), settingsFolderOf(locations)}) {
            const QFileInfo made(folder);
            QVERIFY2(made.isDir(), qPrintable(folder));
            QCOMPARE((made.permissions()
                      & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther | QFile::ReadGroup | QFile::WriteGroup
                         | QFile::ExeGroup))
                         .toInt(),
                     0);
        }
    }

    // Installed or not is told by the marker that the installation puts
    // beside the program, never by whether the folder can be written: root
    // can write /usr/lib/corvantis, and a user's own copy may be read-only.
    void installedCopyIsToldByItsMarker_data()
    {
        QTest::addColumn<QString>("marker"); // what stands at the marker's name: "file", "folder", "link", ""
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("installed");
        QTest::newRow("a copy of the user's own") << "" << false << false;
        QTest::newRow("a copy of the user's own, made read-only") << "" << true << false;
        QTest::newRow("installed, its folder writable (root)") << "file" << false << true;
        QTest::newRow("installed, its folder read-only") << "file" << true << true;
        QTest::newRow("a folder by the marker's name") << "folder" << false << false;
        QTest::newRow("a link to a marker elsewhere") << "link" << false << true;
    }
    // Each row puts a file, a folder, a symbolic link or nothing at the marker's name in a fresh
    // folder. It may take write permission away from the folder before asking isInstalledCopy.
    void installedCopyIsToldByItsMarker()
    {
        QFETCH(QString, marker);
        QFETCH(bool, readOnly);
        QTemporaryDir folder;
        QTemporaryDir elsewhere;
        QVERIFY(folder.isValid() && elsewhere.isValid());
        const QString programFolder = folder.path() + QLatin1Char('/');
        const QString markerPath = programFolder + QLatin1String(kInstalledMarker);
        // For a link, the real marker file is made in elsewhere and a symbolic link to it stands
        // at the marker's name. The row expects that to count as installed.
        if (marker == QLatin1String("file") || marker == QLatin1String("link")) {
            const QString at = marker == QLatin1String("file")
                                   ? markerPath
                                   : elsewhere.path() + QLatin1Char('/') + QLatin1String(kInstalledMarker);
            QFile file(at);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (marker == QLatin1String("link"))
                QVERIFY(QFile::link(at, markerPath));
        } else if (marker == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(markerPath));
        }
        // Owner read and execute only: the folder cannot be written, yet the marker can still be
        // looked up.
        if (readOnly)
            QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
        const bool installed = isInstalledCopy(programFolder);
        // Write permission comes back before QTEST, which returns on failure. Without that,
        // QTemporaryDir could not remove the folder's contents.
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QTEST(installed, "installed");
        // An empty program folder is never taken as an installed copy.
        QVERIFY(!isInstalledCopy(QString()));
    }

    // makeDataFolderParents makes the folders above the data folder private to their owner. It
    // leaves the data folder itself unmade, and can run again over folders that exist.
    void dataFolderParentsAreMadePrivate()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const FileLocations locations = installedLocations(homeOnly(home.path()));

        makeDataFolderParents(locations);
        const QFileInfo share(home.path() + QStringLiteral("/.local/share"));
        QVERIFY(share.isDir());
        const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        // The User bits describe the current user's access and depend on who runs the test, so
        // they are masked out. What remains must be exactly owner read, write and execute: no
        // group or other bits.
        QCOMPARE((share.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser)).toInt(),
                 ownerOnly.toInt());
        // The data folder itself is the English template's to make.
        QVERIFY(!QFileInfo::exists(locations.dataFolder));

        // Made again over what exists: nothing changes, nothing fails.
        makeDataFolderParents(locations);
        QVERIFY(share.isDir());
    }

    // scratchRecordingIn adds a slash only when the folder lacks one. So /tmp gives
    // /tmp/CorvantisTemp.wav, and /run/user/1000/ gets no doubled slash.
    void scratchRecordingKeepsItsNameInTheRuntimeFolder()
    {
        QCOMPARE(scratchRecordingIn(QStringLiteral("/run/user/1000/")),
                 QStringLiteral("/run/user/1000/CorvantisTemp.wav"));
        QCOMPARE(scratchRecordingIn(QStringLiteral("/tmp")), QStringLiteral("/tmp/CorvantisTemp.wav"));
    }
};

QTEST_GUILESS_MAIN(FileLocationsTest)
#include "tst_filelocations.moc"
