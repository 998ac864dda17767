// The installed program: the tree that `cmake --install` writes and the one
// inside the Debian package that CPack builds, both from this build. Each
// holds the program and its helpers in <prefix>/lib/corvantis with a link in
// <prefix>/bin, a valid menu entry and metainfo, icons, manual pages, the
// licence and the help page where the program looks for it; the package
// passes lintian; the program, started through the link by a user who cannot
// write its folder, keeps its data in that user's data folder; and the menu
// entry's "Record / Say" action starts the recorder or toggles it.

#include "RecorderProgram.h"
#include "TestFiles.h"
#include "XProbe.h"
#include "common/FileLocations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <iterator>

#include <sys/stat.h>
#include <unistd.h>

using namespace corvantis;

namespace {

using corvantis::test::readFile;

// Which installed tree a case looks at: the one `cmake --install` writes,
// or the Debian package's, unpacked.
enum class InstalledTree { CmakeInstall, DebianPackage };

const QString kAppId = QStringLiteral("org.corvantis.corvantis");
// The languages the program ships translations for, as locale names.
const QStringList kMenuLanguages{QStringLiteral("de"), QStringLiteral("es"), QStringLiteral("fr"), QStringLiteral("ru"),
                                 QStringLiteral("uk")};
// The hicolor theme's usual sizes.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
constexpr uid_t kNobody = 65534;

struct ToolResult {
    bool finished = false;
    int exitCode = -1;
    QString output; // standard output and error together
};

ToolResult runTool(const QString& program, const QStringList& arguments,
                   const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ToolResult result;
    result.finished = process.waitForFinished(300000) && process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.output = QString::fromLocal8Bit(process.readAll());
    return result;
}

// Width and height from a PNG file's header chunk; 0 x 0 for anything else.
QSize pngSize(const QString& path)
{
    const QByteArray bytes = readFile(path);
    if (bytes.size() < 24 || !bytes.startsWith("\x89PNG\r\n\x1a\n") || bytes.mid(12, 4) != "IHDR")
        return {};
    const auto big32 = [&](int at) {
        return int((uchar(bytes[at]) << 24) | (uchar(bytes[at + 1]) << 16) | (uchar(bytes[at + 2]) << 8)
                   | uchar(bytes[at + 3]));
    };
    return {big32(16), big32(20)};
}

// The value of a key in one group of a desktop entry file.
QString desktopEntryValue(const QString& path, const QString& group, const QString& key)
{
    const QStringList lines = QString::fromUtf8(readFile(path)).split(QLatin1Char('\n'));
    QString current;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1Char('[')))
            current = line.trimmed();
        else if (current == QLatin1Char('[') + group + QLatin1Char(']') && line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1).trimmed();
    }
    return {};
}

void makeReachable(const QString& folder)
{
    ::chmod(QFile::encodeName(folder).constData(), 0755);
}

} // namespace

class InstalledLayoutTest : public QObject {
    Q_OBJECT

private:
    XProbe x;
    // Folders under /tmp, so that an unprivileged user can reach the trees
    // whatever folder the build is in.
    QTemporaryDir installRoot{QStringLiteral("/tmp/corvantis-install-XXXXXX")};
    QTemporaryDir packageWork{QStringLiteral("/tmp/corvantis-package-XXXXXX")};
    QString packageRoot;
    QString packageFile;

    bool recorderShown()
    {
        const auto windows = x.windowsOfClass("TFormCorvantis");
        return windows.size() == 1 && corvantis::test::isShownByWindowManager(x, windows.front());
    }

    static void addTrees()
    {
        QTest::addColumn<InstalledTree>("tree");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("cmake --install") << InstalledTree::CmakeInstall << QStringLiteral("/usr/local");
        QTest::newRow("Debian package") << InstalledTree::DebianPackage << QStringLiteral("/usr");
    }

    QString rootOf(InstalledTree tree) const
    {
        return tree == InstalledTree::CmakeInstall ? installRoot.path() : packageRoot;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(x.isConnected(), "these tests need an X display");
        QVERIFY(installRoot.isValid());
        QVERIFY(packageWork.isValid());
        makeReachable(installRoot.path());
        makeReachable(packageWork.path());

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DESTDIR"), installRoot.path());
        const ToolResult install = runTool(QStringLiteral(CORVANTIS_CMAKE),
                                           {QStringLiteral("--install"), QStringLiteral(CORVANTIS_BUILD_DIR),
                                            QStringLiteral("--prefix"), QStringLiteral("/usr/local")},
                                           environment);
        QVERIFY2(install.finished && install.exitCode == 0, qPrintable(install.output));

        const QString out = packageWork.path() + QStringLiteral("/out");
        const ToolResult cpack =
            runTool(QStringLiteral(CORVANTIS_CPACK),
                    {QStringLiteral("--config"), QStringLiteral(CORVANTIS_BUILD_DIR "/CPackConfig.cmake"),
                     QStringLiteral("-B"), out});
        QVERIFY2(cpack.finished && cpack.exitCode == 0, qPrintable(cpack.output));
        const QStringList debs = QDir(out).entryList({QStringLiteral("*.deb")}, QDir::Files);
        QCOMPARE(debs, QStringList{QStringLiteral("corvantis_" CORVANTIS_VERSION "_amd64.deb")});
        packageFile = out + QLatin1Char('/') + debs.front();
        packageRoot = packageWork.path() + QStringLiteral("/root");
        const ToolResult unpack = runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), packageFile, packageRoot});
        QVERIFY2(unpack.finished && unpack.exitCode == 0, qPrintable(unpack.output));
        makeReachable(packageRoot);
    }

    void expectedFilesAreThere_data() { addTrees(); }
    void expectedFilesAreThere()
    {
        QFETCH(InstalledTree, tree);
        QFETCH(QString, prefix);
        const QString base = rootOf(tree) + prefix + QLatin1Char('/');

        for (const char* program : {"lib/corvantis/corvantis", "lib/corvantis/MiddleClickForCorvantis",
                                    "lib/corvantis/RightClickForCorvantis", "bin/corvantis-message"}) {
            const QFileInfo info(base + QLatin1String(program));
            QVERIFY2(info.isFile() && !info.isSymLink() && info.isExecutable(), program);
            QVERIFY2(info.permissions().testFlag(QFile::ExeOther), program);
        }
        // Only the two commands are on the PATH; the helpers stay beside the program.
        QCOMPARE(QDir(base + QStringLiteral("bin")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("corvantis"), QStringLiteral("corvantis-message")}));

        const QStringList shipped = QDir(QStringLiteral(CORVANTIS_SOURCE_DIR "/src/translation/shipped"))
                                        .entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
        QVERIFY(shipped.size() >= 5);
        QCOMPARE(QDir(base + QStringLiteral("lib/corvantis/translations"))
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
                 shipped);
        for (const QString& name : shipped)
            QCOMPARE(readFile(base + QStringLiteral("lib/corvantis/translations/") + name),
                     readFile(QStringLiteral(CORVANTIS_SOURCE_DIR "/src/translation/shipped/") + name));

        // Every icon is named after the application.
        QVERIFY(readFile(base + QStringLiteral("share/icons/hicolor/scalable/apps/") + kAppId + QStringLiteral(".svg"))
                    .contains("<svg"));
        for (int size : kIconSizes) {
            const QString icon =
                base + QStringLiteral("share/icons/hicolor/%1x%1/apps/").arg(size) + kAppId + QStringLiteral(".png");
            QCOMPARE(pngSize(icon), QSize(size, size));
        }
        QCOMPARE(QDir(base + QStringLiteral("share/icons/hicolor")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(),
                 int(std::size(kIconSizes)) + 1);

        // The licence in Debian's machine-readable form, pointing at the
        // full text that Debian ships and that the sources carry.
        const QString copyright = QString::fromUtf8(readFile(base + QStringLiteral("share/doc/corvantis/copyright")));
        QVERIFY2(copyright.startsWith(
                     QStringLiteral("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")),
                 qPrintable(copyright.left(200)));
        QVERIFY(copyright.contains(
            QStringLiteral("\nFiles: *\nCopyright: 2026 The Corvantis developers\nLicense: GPL-3+\n")));
        QVERIFY(copyright.contains(QStringLiteral("/usr/share/common-licenses/GPL-3")));
        QCOMPARE(readFile(QStringLiteral(CORVANTIS_SOURCE_DIR "/LICENSE")),
                 readFile(QStringLiteral("/usr/share/common-licenses/GPL-3")));
        // The change log, compressed, its latest entry this version.
        const ToolResult changelog = runTool(
            QStringLiteral("gzip"), {QStringLiteral("-dc"), base + QStringLiteral("share/doc/corvantis/changelog.gz")});
        QVERIFY2(changelog.finished && changelog.exitCode == 0, qPrintable(changelog.output));
        QVERIFY2(changelog.output.startsWith(QStringLiteral("corvantis (" CORVANTIS_VERSION ") ")),
                 qPrintable(changelog.output.left(80)));

        for (const char* page : {"corvantis", "corvantis-message"}) {
            const QString path = base + QStringLiteral("share/man/man1/%1.1.gz").arg(QLatin1String(page));
            const ToolResult text = runTool(QStringLiteral("gzip"), {QStringLiteral("-dc"), path});
            QVERIFY2(text.finished && text.exitCode == 0, qPrintable(path));
            QVERIFY2(text.output.startsWith(QStringLiteral(".TH ") + QString::fromLatin1(page).toUpper()
                                            + QStringLiteral(" 1 ")),
                     qPrintable(text.output.left(80)));
            QVERIFY(text.output.contains(QStringLiteral(CORVANTIS_VERSION)));
        }
    }

    // The link is relative, so it holds in the staging folder and in place.
    void programLinkLeadsToTheProgramFolder_data() { addTrees(); }
    void programLinkLeadsToTheProgramFolder()
    {
        QFETCH(InstalledTree, tree);
        QFETCH(QString, prefix);
        const QString base = rootOf(tree) + prefix + QLatin1Char('/');
        const QFileInfo link(base + QStringLiteral("bin/corvantis"));
        QVERIFY(link.isSymLink());
        const QByteArray target = [&] {
            char buffer[4096];
            const ssize_t length = ::readlink(QFile::encodeName(link.filePath()).constData(), buffer, sizeof buffer);
            return length > 0 ? QByteArray(buffer, int(length)) : QByteArray();
        }();
        QCOMPARE(target, QByteArray("../lib/corvantis/corvantis"));
        QCOMPARE(link.canonicalFilePath(),
                 QFileInfo(base + QStringLiteral("lib/corvantis/corvantis")).canonicalFilePath());
    }

    void menuEntryIsValidAndRunsWhatIsInstalled_data() { addTrees(); }
    void menuEntryIsValidAndRunsWhatIsInstalled()
    {
        QFETCH(InstalledTree, tree);
        QFETCH(QString, prefix);
        const QString base = rootOf(tree) + prefix + QLatin1Char('/');
        const QString entry = base + QStringLiteral("share/applications/") + kAppId + QStringLiteral(".desktop");
        QVERIFY(QFileInfo(entry).isFile());
        const ToolResult validation = runTool(QStringLiteral("desktop-file-validate"), {entry});
        QVERIFY2(validation.finished && validation.exitCode == 0 && validation.output.trimmed().isEmpty(),
                 qPrintable(validation.output));

        QCOMPARE(desktopEntryValue(entry, QStringLiteral("Desktop Entry"), QStringLiteral("Exec")),
                 QStringLiteral("corvantis"));
        QVERIFY(QFileInfo(base + QStringLiteral("bin/corvantis")).isExecutable());
        QCOMPARE(desktopEntryValue(entry, QStringLiteral("Desktop Entry"), QStringLiteral("StartupWMClass")),
                 QStringLiteral("TFormCorvantis"));
        const QString icon = desktopEntryValue(entry, QStringLiteral("Desktop Entry"), QStringLiteral("Icon"));
        QCOMPARE(icon, kAppId);
        QVERIFY(QFileInfo(base + QStringLiteral("share/icons/hicolor/scalable/apps/") + icon + QStringLiteral(".svg"))
                    .isFile());

        // The menu speaks every shipped language; the program's name is the
        // same in all, so it is given once.
        for (const QString& language : kMenuLanguages) {
            for (const QString& key :
                 {QStringLiteral("GenericName"), QStringLiteral("Comment"), QStringLiteral("Keywords")}) {
                const QString localized = key + QLatin1Char('[') + language + QLatin1Char(']');
                QVERIFY2(!desktopEntryValue(entry, QStringLiteral("Desktop Entry"), localized).isEmpty(),
                         qPrintable(localized));
            }
            QVERIFY(desktopEntryValue(entry, QStringLiteral("Desktop Entry"), QStringLiteral("Name[%1]").arg(language))
                        .isEmpty());
            QVERIFY2(!desktopEntryValue(entry, QStringLiteral("Desktop Action RecordSay"),
                                        QStringLiteral("Name[%1]").arg(language))
                          .isEmpty(),
                     qPrintable(language));
        }
        const QStringList shippedTranslations = QDir(QStringLiteral(CORVANTIS_SOURCE_DIR "/src/translation/shipped"))
                                                    .entryList({QStringLiteral("*.txt")}, QDir::Files);
        QCOMPARE(shippedTranslations.size(), kMenuLanguages.size());

        const QString action = desktopEntryValue(entry, QStringLiteral("Desktop Entry"), QStringLiteral("Actions"));
        QCOMPARE(action, QStringLiteral("RecordSay;"));
        QCOMPARE(desktopEntryValue(entry, QStringLiteral("Desktop Action RecordSay"), QStringLiteral("Name")),
                 QStringLiteral("Record / Say"));
        const QString command =
            desktopEntryValue(entry, QStringLiteral("Desktop Action RecordSay"), QStringLiteral("Exec"));
        QCOMPARE(command, QStringLiteral("corvantis-message --start corvantis TFormCorvantis 1024"));
        QVERIFY(QFileInfo(base + QStringLiteral("bin/") + command.section(QLatin1Char(' '), 0, 0)).isExecutable());
    }

    void metainfoIsValid_data() { addTrees(); }
    void metainfoIsValid()
    {
        QFETCH(InstalledTree, tree);
        QFETCH(QString, prefix);
        const QString base = rootOf(tree) + prefix + QLatin1Char('/');
        const QString metainfo = base + QStringLiteral("share/metainfo/") + kAppId + QStringLiteral(".metainfo.xml");
        // Not a remark, not even a pedantic one.
        const ToolResult validation =
            runTool(QStringLiteral("appstreamcli"),
                    {QStringLiteral("validate"), QStringLiteral("--pedantic"), QStringLiteral("--no-net"), metainfo});
        QVERIFY2(validation.finished && validation.exitCode == 0
                     && !validation.output.contains(
                         QRegularExpression(QStringLiteral("^[EWIP]: "), QRegularExpression::MultilineOption)),
                 qPrintable(validation.output));
        const QString text = QString::fromUtf8(readFile(metainfo));
        QVERIFY(text.contains(QStringLiteral("<id>") + kAppId + QStringLiteral("</id>")));
        QVERIFY(text.contains(QStringLiteral("<release version=\"" CORVANTIS_VERSION "\"")));
        // It names the menu entry that is installed beside it.
        const QRegularExpressionMatch launchable =
            QRegularExpression(QStringLiteral("<launchable type=\"desktop-id\">([^<]+)</launchable>")).match(text);
        QVERIFY(launchable.hasMatch());
        const QString entry = base + QStringLiteral("share/applications/") + launchable.captured(1);
        QVERIFY(QFileInfo(entry).isFile());
        // The software centre files it where the menu does.
        QStringList categories;
        for (const QRegularExpressionMatch& match :
             QRegularExpression(QStringLiteral("<category>([^<]+)</category>")).globalMatch(text))
            categories.append(match.captured(1));
        QCOMPARE(categories.join(QLatin1Char(';')) + QLatin1Char(';'),
                 desktopEntryValue(entry, QStringLiteral("Desktop Entry"), QStringLiteral("Categories")));
        // Screenshots with captions, the releases, where to report a bug.
        QCOMPARE(
            text.count(QStringLiteral("<screenshot")) - text.count(QStringLiteral("<screenshots>")),
            QDir(QStringLiteral(CORVANTIS_SOURCE_DIR "/docs/screenshots")).entryList({QStringLiteral("*.png")}).size());
        QCOMPARE(text.count(QStringLiteral("<caption>")), text.count(QStringLiteral("<image ")));
        QVERIFY(text.contains(QStringLiteral("<url type=\"bugtracker\">https://")));
        QVERIFY(text.contains(QStringLiteral("<project_license>GPL-3.0-or-later</project_license>")));
    }

    // lintian, Debian's own check of a package, has no error and no warning.
    void packageIsLintianClean()
    {
        const ToolResult lintian = runTool(QStringLiteral("lintian"),
                                           {QStringLiteral("--fail-on"), QStringLiteral("error,warning"), packageFile});
        QVERIFY2(lintian.finished && lintian.exitCode == 0, qPrintable(lintian.output));
        QVERIFY2(!lintian.output.contains(
                     QRegularExpression(QStringLiteral("^[EW]: "), QRegularExpression::MultilineOption)),
                 qPrintable(lintian.output));
    }

    // The help page is where the installed program computes it, and it is
    // the page that the build made.
    void helpPageIsWhereTheInstalledProgramLooks_data() { addTrees(); }
    void helpPageIsWhereTheInstalledProgramLooks()
    {
        QFETCH(InstalledTree, tree);
        QFETCH(QString, prefix);
        FileLocations locations;
        computeProgramLocations(locations, rootOf(tree) + prefix + QStringLiteral("/lib/corvantis/corvantis"));
        computeDataLocations(locations, true, QProcessEnvironment());
        QCOMPARE(locations.helpFile, rootOf(tree) + prefix + QStringLiteral("/share/corvantis/corvantis.html"));
        const QByteArray page = readFile(locations.helpFile);
        QVERIFY(page.contains("<title>Corvantis: help</title>"));
        QCOMPARE(page, readFile(QStringLiteral(CORVANTIS_BIN_DIR "/corvantis_Files/corvantis.html")));
    }

    void packageNamesItsDependencies()
    {
        const ToolResult fields =
            runTool(QStringLiteral("dpkg-deb"),
                    {QStringLiteral("-f"), packageFile, QStringLiteral("Package"), QStringLiteral("Version"),
                     QStringLiteral("Architecture"), QStringLiteral("Depends"), QStringLiteral("Recommends")});
        QVERIFY2(fields.finished && fields.exitCode == 0, qPrintable(fields.output));
        QVERIFY2(fields.output.contains(QStringLiteral("Package: corvantis\n")), qPrintable(fields.output));
        QVERIFY2(fields.output.contains(QStringLiteral("Version: " CORVANTIS_VERSION "\n")), qPrintable(fields.output));
        QVERIFY2(fields.output.contains(QStringLiteral("Architecture: amd64\n")), qPrintable(fields.output));
        // Qt's catalogues, for Qt's own texts in the chosen translation's language.
        QVERIFY2(fields.output.contains(QRegularExpression(QStringLiteral("Recommends: .*qt6-translations-l10n"))),
                 qPrintable(fields.output));
        // Found by dpkg-shlibdeps in the programs, and the one Qt loads at run time.
        for (const char* library : {"libqt6widgets6", "libqt6gui6", "libqt6core6", "libpulse0", "libsndfile1",
                                    "libxcb1", "libqt6svg6", "libc6"})
            QVERIFY2(fields.output.contains(
                         QRegularExpression(QStringLiteral("[ ,]%1[ ,(\\n]").arg(QLatin1String(library)))),
                     qPrintable(QLatin1String(library) + QLatin1Char('\n') + fields.output));
    }

    // Started through the link, by a user who cannot write the program's
    // folder or by one who can (its owner, root): the window opens, the
    // English template and the shipped translations land in that user's
    // data folder, nothing is written beside the program, and the settings
    // are written there at exit.
    void installedProgramKeepsItsDataPerUser_data()
    {
        QTest::addColumn<InstalledTree>("tree");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("setDataHome");
        QTest::addColumn<bool>("folderWritable");
        // A fresh account has no ~/.local/share: the program makes it.
        QTest::newRow("cmake --install, fresh home")
            << InstalledTree::CmakeInstall << QStringLiteral("/usr/local") << false << false;
        QTest::newRow("Debian package, XDG_DATA_HOME")
            << InstalledTree::DebianPackage << QStringLiteral("/usr") << true << false;
        QTest::newRow("Debian package, run by its folder's owner")
            << InstalledTree::DebianPackage << QStringLiteral("/usr") << false << true;
    }
    void installedProgramKeepsItsDataPerUser()
    {
        QFETCH(InstalledTree, tree);
        QFETCH(QString, prefix);
        QFETCH(bool, setDataHome);
        QFETCH(bool, folderWritable);
        QVERIFY2(x.windowsOfClass("TFormCorvantis").empty(), "another recorder runs on this desktop");

        const QString base = rootOf(tree) + prefix + QLatin1Char('/');
        const QString programFolder = base + QStringLiteral("lib/corvantis");
        const auto programFolderContent = [&] {
            return QDir(programFolder)
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        };
        const QStringList installedContent = programFolderContent();
        QVERIFY(installedContent.contains(QLatin1String(kInstalledMarker)));
        QTemporaryDir home(QStringLiteral("/tmp/corvantis-home-XXXXXX"));
        QVERIFY(home.isValid());
        const QString runtime = home.path() + QStringLiteral("/runtime");
        QVERIFY(QDir().mkdir(runtime));
        ::chmod(QFile::encodeName(runtime).constData(), 0700);
        // The sanitizers' suppressions, where the user can read them.
        const QString suppressions = home.path() + QStringLiteral("/lsan.supp");
        QVERIFY(QFile::copy(QStringLiteral(CORVANTIS_SOURCE_DIR "/tests/lsan.supp"), suppressions));

        // With a data home of its own: options.ini as an earlier install left
        // it with the translations, to be moved to the settings folder (the
        // settings record moves the same way). The fresh home has none.
        const QString dataHome =
            setDataHome ? home.path() + QStringLiteral("/data") : home.path() + QStringLiteral("/.local/share");
        const QString dataFolder = dataHome + QStringLiteral("/corvantis/");
        const QByteArray earlierOptions("[Earlier]\nKept=1\n");
        if (setDataHome) {
            QVERIFY(QDir().mkpath(dataFolder));
            QFile options(dataFolder + QStringLiteral("options.ini"));
            QVERIFY(options.open(QIODevice::WriteOnly) && options.write(earlierOptions) == earlierOptions.size());
        }

        // Run as someone else than the folder's owner (root runs it as
        // nobody), or as its owner, who could write there.
        const bool root = ::geteuid() == 0 && !folderWritable;
        if (folderWritable) {
            QVERIFY(::access(QFile::encodeName(programFolder).constData(), W_OK) == 0);
        } else if (root) {
            QProcess owner;
            owner.start(QStringLiteral("chown"),
                        {QStringLiteral("-R"), QStringLiteral("%1:%1").arg(kNobody), home.path()});
            QVERIFY(owner.waitForFinished() && owner.exitCode() == 0);
            for (const QString& path : {home.path(), runtime, suppressions})
                QVERIFY(::chown(QFile::encodeName(path).constData(), kNobody, kNobody) == 0);
        } else {
            // Our own tree: made read-only for the run, as an installed one is.
            ::chmod(QFile::encodeName(programFolder).constData(), 0555);
        }
        const auto restore = qScopeGuard([&] {
            if (!root)
                ::chmod(QFile::encodeName(programFolder).constData(), 0755);
        });

        QProcessEnvironment environment;
        const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "PATH", "LANG", "ASAN_OPTIONS", "UBSAN_OPTIONS"})
            if (system.contains(QLatin1String(name)))
                environment.insert(QLatin1String(name), system.value(QLatin1String(name)));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("LSAN_OPTIONS"),
                           QStringLiteral("suppressions=") + suppressions + QStringLiteral(":print_suppressions=0"));
        // No sound server for this user, and none started on its behalf.
        environment.insert(QStringLiteral("PULSE_SERVER"),
                           QStringLiteral("unix:") + home.path() + QStringLiteral("/no-server"));
        if (setDataHome)
            environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);

        QProcess recorder;
        recorder.setProcessChannelMode(QProcess::ForwardedChannels);
        recorder.setProcessEnvironment(environment);
        const QString program = base + QStringLiteral("bin/corvantis");
        if (root)
            recorder.start(QStringLiteral("setpriv"),
                           {QStringLiteral("--reuid=%1").arg(kNobody), QStringLiteral("--regid=%1").arg(kNobody),
                            QStringLiteral("--clear-groups"), QStringLiteral("--"), program});
        else
            recorder.start(program, {});
        QVERIFY(recorder.waitForStarted());
        const auto stop = qScopeGuard([&] {
            if (recorder.state() != QProcess::NotRunning) {
                recorder.kill();
                recorder.waitForFinished();
            }
        });

        // The window exists from the start of its creation; it is shown
        // (mapped by the window manager) once creation has run its steps.
        QTRY_VERIFY_WITH_TIMEOUT(recorderShown() || recorder.state() == QProcess::NotRunning, 30000);
        QCOMPARE(recorder.state(), QProcess::Running);

        QVERIFY(QFileInfo(dataFolder + QStringLiteral("Translations/English.txt")).isFile());
        // The shipped translations come from the program's own folder: the
        // link was followed to it.
        QVERIFY(QFileInfo(dataFolder + QStringLiteral("Translations/French.txt")).isFile());
        QVERIFY(!QFileInfo::exists(programFolder + QStringLiteral("/corvantis_Files")));
        QCOMPARE(programFolderContent(), installedContent);
        if (!setDataHome) {
            const QFileInfo share(dataHome);
            QVERIFY(share.isDir());
            QCOMPARE((share.permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther)).toInt(), 0);
        }

        const auto windows = x.windowsOfClass("TFormCorvantis");
        QCOMPARE(windows.size(), std::size_t(1));
        x.sendClientMessage(windows.front(), x.atom("WM_PROTOCOLS"), 32,
                            {x.atom("WM_DELETE_WINDOW"), XCB_CURRENT_TIME, 0});
        QVERIFY(recorder.waitForFinished(30000));
        QCOMPARE(recorder.exitStatus(), QProcess::NormalExit);
        QCOMPARE(recorder.exitCode(), 0);
        QCOMPARE(programFolderContent(), installedContent);
        // The settings, moved from where the earlier install kept them and
        // written at exit in the settings folder; the translations stay.
        const QString settingsFolder = home.path() + QStringLiteral("/.config/corvantis/");
        QCOMPARE(QFileInfo(settingsFolder + QStringLiteral("corvantis")).size(), qint64(1036));
        QVERIFY(!QFileInfo::exists(dataFolder + QStringLiteral("corvantis")));
        if (setDataHome) {
            QFile movedOptions(settingsFolder + QStringLiteral("options.ini"));
            QVERIFY(movedOptions.open(QIODevice::ReadOnly));
            QCOMPARE(movedOptions.readAll(), earlierOptions);
            QVERIFY(!QFileInfo::exists(dataFolder + QStringLiteral("options.ini")));
        }
        QCOMPARE((QFileInfo(settingsFolder).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther))
                     .toInt(),
                 0);
    }

    // The menu entry's "Record / Say" action, run as a launcher runs it (its
    // words as the argument vector, the programs from the PATH): with no
    // recorder running it starts the installed one, which comes up idle;
    // run again, it toggles that recorder, which starts recording.
    void menuActionStartsTheRecorderThenToggles()
    {
        QVERIFY2(x.windowsOfClass("TFormCorvantis").empty(), "another recorder runs on this desktop");
        const QString base = packageRoot + QStringLiteral("/usr/");
        const QString entry = base + QStringLiteral("share/applications/") + kAppId + QStringLiteral(".desktop");
        const QStringList command =
            desktopEntryValue(entry, QStringLiteral("Desktop Action RecordSay"), QStringLiteral("Exec"))
                .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QVERIFY(!command.isEmpty());

        QTemporaryDir runtime(QStringLiteral("/tmp/corvantis-runtime-XXXXXX"));
        QVERIFY(runtime.isValid());
        ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PATH"),
                           base + QStringLiteral("bin:") + environment.value(QStringLiteral("PATH")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        // An installed recorder keeps its data in the user's folders, here
        // in a home of the test's own, even though it could write its folder.
        environment.insert(QStringLiteral("HOME"), runtime.path());
        environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
        environment.remove(QStringLiteral("XDG_DATA_HOME"));
        const auto activate = [&](QProcess& process) {
            process.setProcessChannelMode(QProcess::ForwardedChannels);
            process.setProcessEnvironment(environment);
            process.start(base + QStringLiteral("bin/") + command.front(), command.mid(1));
        };

        QProcess first;
        activate(first);
        QVERIFY(first.waitForStarted());
        const auto stop = qScopeGuard([&] {
            if (first.state() != QProcess::NotRunning) {
                first.kill();
                first.waitForFinished();
            }
        });
        const xcb_window_t window = corvantis::test::waitForRecorderWindow(x);
        QVERIFY2(window != XCB_WINDOW_NONE, "the action did not start the recorder");
        // The recorder runs in the action's own process, started from the tree.
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/exe").arg(first.processId())).canonicalFilePath(),
                 QFileInfo(base + QStringLiteral("lib/corvantis/corvantis")).canonicalFilePath());
        // Right of the "Record" button, where the window shows its state.
        const auto shown = [&] { return x.pixel(window, 145, 25); };
        QTRY_COMPARE_WITH_TIMEOUT(shown(), (std::array<int, 3>{0, 0, 0}), 10000);

        QProcess second;
        activate(second);
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(shown(), (std::array<int, 3>{255, 0, 0}), 10000);
        QCOMPARE(x.windowsOfClass("TFormCorvantis").size(), std::size_t(1));

        corvantis::test::closeRecorder(x, first);
        QVERIFY(!QFileInfo::exists(base + QStringLiteral("lib/corvantis/corvantis_Files")));
        QVERIFY(QFileInfo(runtime.path() + QStringLiteral("/.config/corvantis/corvantis")).isFile());
    }
};

QTEST_GUILESS_MAIN(InstalledLayoutTest)
#include "tst_installedlayout.moc"
