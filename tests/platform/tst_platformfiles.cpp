// The per-user runtime folder, exclusive file creation and files written
// beside their target, on the real file system.

#include "TestFiles.h"
#include "platform/ExclusiveFile.h"
#include "platform/RuntimeFolder.h"
#include "platform/SiblingTemporaryFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using corvantis::test::readFile;
using corvantis::test::writeFile;

namespace {

// Uses lstat, so a link reports its own mode rather than its target's. Only the permission,
// setuid, setgid and sticky bits are kept, and 0 comes back when the path cannot be examined: a
// file made 0640 gives 0640, and a missing one gives 0.
mode_t modeOf(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Creates the folder at 0700 first, then sets the exact mode with chmod. chmod is not masked by
// the umask, so 0755 or 0710 land as asked. Returns false if either step fails.
bool makeFolder(const QString& path, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::mkdir(name.constData(), 0700) == 0 && ::chmod(name.constData(), mode) == 0;
}

// The system's text for an errno value, in the form createFileExclusively is expected to return it
// on refusal.
QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

class PlatformFilesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void runtimeFolder_data();
    void runtimeFolder();

    void createFileExclusively_data();
    void createFileExclusively();
    void createFileExclusivelyRefuses_data();
    void createFileExclusivelyRefuses();

    void siblingTemporaryFile_data();
    void siblingTemporaryFile();

private:
    // An empty optional means XDG_RUNTIME_DIR was unset when the run began, which cleanup must
    // tell apart from a value that was set but empty.
    std::optional<QByteArray> savedRuntime_;
    mode_t savedUmask_ = 0;
    // Rebuilt for every test row, so each row starts in an empty folder that cleanup deletes.
    std::unique_ptr<QTemporaryDir> folder_;
};

void PlatformFilesTest::initTestCase()
{
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        savedRuntime_ = qgetenv("XDG_RUNTIME_DIR");
}

void PlatformFilesTest::init()
{
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    // Fixes the umask at 022 so every mode checked below comes out the same on any machine;
    // cleanup puts the old one back.
    savedUmask_ = ::umask(022);
}

void PlatformFilesTest::cleanup()
{
    ::umask(savedUmask_);
    if (savedRuntime_)
        qputenv("XDG_RUNTIME_DIR", *savedRuntime_);
    else
        qunsetenv("XDG_RUNTIME_DIR");
    // Removing the folder here also removes what each row planted in it.
    folder_.reset();
}

// One way to set XDG_RUNTIME_DIR per value. The data rows mark only the two private-folder cases
// as accepted.
enum class Runtime {
    Unset,
    Empty,
    Relative,
    Missing,
    RegularFile,
    Mode0755,
    Mode0710,
    Mode0500,
    SymlinkToPrivateFolder,
    OwnedByAnotherUser,
    PrivateFolder,
    PrivateFolderWithSlash,
};
Q_DECLARE_METATYPE(Runtime)

void PlatformFilesTest::runtimeFolder_data()
{
    QTest::addColumn<Runtime>("runtime");
    QTest::addColumn<bool>("used");

    QTest::newRow("unset") << Runtime::Unset << false;
    QTest::newRow("empty") << Runtime::Empty << false;
    QTest::newRow("relative path") << Runtime::Relative << false;
    QTest::newRow("missing") << Runtime::Missing << false;
    QTest::newRow("not a directory") << Runtime::RegularFile << false;
    QTest::newRow("mode 0755") << Runtime::Mode0755 << false;
    QTest::newRow("mode 0710") << Runtime::Mode0710 << false;
    QTest::newRow("mode 0500") << Runtime::Mode0500 << false;
    QTest::newRow("symlink to a private folder") << Runtime::SymlinkToPrivateFolder << false;
    QTest::newRow("owned by another user") << Runtime::OwnedByAnotherUser << false;
    QTest::newRow("private folder") << Runtime::PrivateFolder << true;
    QTest::newRow("private folder given with slash") << Runtime::PrivateFolderWithSlash << true;
}

void PlatformFilesTest::runtimeFolder()
{
    QFETCH(Runtime, runtime);
    QFETCH(bool, used);

    const QString path = folder_->filePath(QStringLiteral("run"));
    // The variable normally names the folder's absolute path; the relative and with-slash cases
    // change only this value, not where the folder is.
    QString value = path;
    switch (runtime) {
    case Runtime::Unset:
    case Runtime::Empty:
    case Runtime::Missing:
        break;
    case Runtime::Relative:
        QVERIFY(makeFolder(path, 0700));
        // Makes "run" resolve to a real 0700 folder, so a refusal can only come from the path
        // being relative.
        QVERIFY(QDir::setCurrent(folder_->path()));
        value = QStringLiteral("run");
        break;
    case Runtime::RegularFile:
        QVERIFY(writeFile(path, "x"));
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        break;
    case Runtime::Mode0755:
        QVERIFY(makeFolder(path, 0755));
        break;
    case Runtime::Mode0710:
        QVERIFY(makeFolder(path, 0710));
        break;
    case Runtime::Mode0500:
        QVERIFY(makeFolder(path, 0500));
        break;
    case Runtime::SymlinkToPrivateFolder:
        QVERIFY(makeFolder(folder_->filePath(QStringLiteral("real")), 0700));
        // The link points at a valid 0700 folder, yet the row expects it to be refused; the link
        // itself, not its target, is judged.
        QVERIFY(QFile::link(folder_->filePath(QStringLiteral("real")), path));
        break;
    case Runtime::OwnedByAnotherUser:
        if (::geteuid() != 0)
            QSKIP("only root can give a folder to another user");
        QVERIFY(makeFolder(path, 0700));
        // Hands the folder to uid and gid 65534, which are not root's, so the folder belongs to
        // someone other than the running user.
        QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
        break;
    case Runtime::PrivateFolder:
        QVERIFY(makeFolder(path, 0700));
        break;
    case Runtime::PrivateFolderWithSlash:
        QVERIFY(makeFolder(path, 0700));
        value = path + u'/';
        break;
    }
    // Unset and empty are distinct cases: Empty sets the variable to a zero-length value rather
    // than removing it.
    if (runtime == Runtime::Unset)
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", runtime == Runtime::Empty ? QByteArray() : QFile::encodeName(value));

    const QString result = corvantis::perUserRuntimeFolder();
    // Leaves the temporary folder before comparing, so a failing QCOMPARE that returns early does
    // not leave the working folder inside what cleanup deletes.
    QDir::setCurrent(QDir::rootPath());
    // Either answer ends in exactly one slash: "<tmp>/run/" given as either "<tmp>/run" or
    // "<tmp>/run/" gives "<tmp>/run/", and any refusal falls back to the temporary folder.
    QCOMPARE(result, used ? path + u'/' : QDir::tempPath() + u'/');
}

void PlatformFilesTest::createFileExclusively_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("binary with NUL bytes") << QByteArray("RIFF\0\x01\xff\0\0WAVE", 14);
    QByteArray large(3 * 1024 * 1024 + 17, '\0');
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 7 + i / 4096);
    QTest::newRow("several megabytes") << large;
}

void PlatformFilesTest::createFileExclusively()
{
    QFETCH(QByteArray, bytes);
    const QString path = folder_->filePath(QStringLiteral("pid file"));

    // An empty optional means success; on failure it holds the reason text.
    QCOMPARE(corvantis::createFileExclusively(path, bytes), std::optional<QString>());
    // Exactly 0600 under umask 022, so the file is private to its owner.
    QCOMPARE(modeOf(path), mode_t(0600));
    QCOMPARE(readFile(path), bytes);
}

enum class Occupant { File, SymlinkToFile, DanglingSymlink, Folder, MissingParent };
Q_DECLARE_METATYPE(Occupant)

// Puts the occupant at path: a file holding "keep", a link to such a file
// at linkTarget, a link to the missing linkTarget, or a folder.
bool plantOccupant(Occupant occupant, const QString& path, const QString& linkTarget)
{
    switch (occupant) {
    case Occupant::File:
        return writeFile(path, "keep");
    case Occupant::SymlinkToFile:
        return writeFile(linkTarget, "keep") && QFile::link(linkTarget, path);
    case Occupant::DanglingSymlink:
        return QFile::link(linkTarget, path);
    case Occupant::Folder:
        return QDir().mkdir(path);
    case Occupant::MissingParent:
        // Plants nothing: the path's parent folder is what is absent.
        return true;
    }
    // Reached only for a value outside the enum, which counts as a failed planting.
    return false;
}

void PlatformFilesTest::createFileExclusivelyRefuses_data()
{
    QTest::addColumn<Occupant>("occupant");
    QTest::addColumn<int>("error");
    QTest::newRow("existing file") << Occupant::File << EEXIST;
    QTest::newRow("symlink to a file") << Occupant::SymlinkToFile << EEXIST;
    QTest::newRow("dangling symlink") << Occupant::DanglingSymlink << EEXIST;
    QTest::newRow("folder") << Occupant::Folder << EEXIST;
    // Every occupant, even a link to nothing, counts as existing. Only a missing parent gives
    // ENOENT.
    QTest::newRow("missing folder") << Occupant::MissingParent << ENOENT;
}

void PlatformFilesTest::createFileExclusivelyRefuses()
{
    QFETCH(Occupant, occupant);
    QFETCH(int, error);

    const QString path =
        folder_->filePath(occupant == Occupant::MissingParent ? QStringLiteral("gone/pid") : QStringLiteral("pid"));
    const QString linkTarget = folder_->filePath(QStringLiteral("victim"));
    QVERIFY(plantOccupant(occupant, path, linkTarget));

    QCOMPARE(corvantis::createFileExclusively(path, "new"), std::optional(systemReason(error)));

    // What was there is untouched; nothing appeared through a link.
    switch (occupant) {
    case Occupant::File:
        QCOMPARE(readFile(path), QByteArray("keep"));
        break;
    case Occupant::SymlinkToFile:
        QCOMPARE(readFile(linkTarget), QByteArray("keep"));
        // The link target keeps its mode, so nothing was created or changed through the link.
        QCOMPARE(modeOf(linkTarget), mode_t(0644));
        break;
    case Occupant::DanglingSymlink:
        QVERIFY(!QFileInfo::exists(linkTarget));
        QCOMPARE(QFile::symLinkTarget(path), linkTarget);
        break;
    case Occupant::Folder:
        QVERIFY(QFileInfo(path).isDir());
        break;
    case Occupant::MissingParent:
        // The missing parent is not created on the way.
        QVERIFY(!QFileInfo::exists(folder_->filePath(QStringLiteral("gone"))));
        break;
    }
}

enum class Placement { Replace, WithoutReplacing };
Q_DECLARE_METATYPE(Placement)
Q_DECLARE_METATYPE(std::optional<Occupant>)

void PlatformFilesTest::siblingTemporaryFile_data()
{
    QTest::addColumn<Placement>("placement");
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::optional<Occupant>>("occupant");
    QTest::addColumn<int>("error");

    using Found = std::optional<Occupant>;
    const QString name = QStringLiteral("settings");
    // A target name 255 characters long must still work, so the temporary file beside it cannot be
    // named by adding to the target's name.
    const QString longest(255, QLatin1Char('n'));
    // The error column is the errno value the placement call must return; 0 means the new content
    // took the name.
    QTest::newRow("replace: nothing there") << Placement::Replace << name << Found() << 0;
    QTest::newRow("replace: a file") << Placement::Replace << name << Found(Occupant::File) << 0;
    QTest::newRow("replace: a link is replaced, not followed")
        << Placement::Replace << name << Found(Occupant::SymlinkToFile) << 0;
    QTest::newRow("replace: a name as long as allowed") << Placement::Replace << longest << Found(Occupant::File) << 0;
    QTest::newRow("claim: nothing there") << Placement::WithoutReplacing << name << Found() << 0;
    QTest::newRow("claim: a file") << Placement::WithoutReplacing << name << Found(Occupant::File) << EEXIST;
    QTest::newRow("claim: a link to a file")
        << Placement::WithoutReplacing << name << Found(Occupant::SymlinkToFile) << EEXIST;
    QTest::newRow("claim: a dangling link")
        << Placement::WithoutReplacing << name << Found(Occupant::DanglingSymlink) << EEXIST;
}

void PlatformFilesTest::siblingTemporaryFile()
{
    QFETCH(Placement, placement);
    QFETCH(QString, name);
    QFETCH(std::optional<Occupant>, occupant);
    QFETCH(int, error);

    const QString path = folder_->filePath(name);
    const QString linkTarget = folder_->filePath(QStringLiteral("victim"));
    if (occupant)
        QVERIFY(plantOccupant(*occupant, path, linkTarget));

    {
        corvantis::SiblingTemporaryFile file(path, 0640);
        QCOMPARE(file.creationError(), 0);
        // The temporary file sits in the target's own folder, so placing it never crosses a file
        // system.
        QCOMPARE(QFileInfo(file.path()).path(), folder_->path());
        QCOMPARE(modeOf(file.path()), mode_t(0640));
        QCOMPARE(file.writeAll("new", 3), 0);
        // Data is synced and the file closed before it takes the name; each step returns 0 on
        // success.
        QCOMPARE(file.syncAndClose(), 0);
        const int result = placement == Placement::Replace ? file.replace(path) : file.placeWithoutReplacing(path);
        QCOMPARE(result, error);
    }

    // The new content took the name, or what was there is untouched; the
    // temporary file is gone either way.
    if (error == 0) {
        QCOMPARE(readFile(path), QByteArray("new"));
        // A link at the name was replaced by the file, not written through.
        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(modeOf(path), mode_t(0640));
    } else if (occupant == Occupant::DanglingSymlink) {
        QCOMPARE(QFile::symLinkTarget(path), linkTarget);
    } else {
        QCOMPARE(readFile(path), QByteArray("keep"));
    }
    if (occupant == Occupant::SymlinkToFile)
        QCOMPARE(readFile(linkTarget), QByteArray("keep"));
    QStringList expected{name};
    if (occupant == Occupant::SymlinkToFile)
        expected << QStringLiteral("victim");
    expected.sort();
    // Hidden entries are listed too, so a leftover temporary file with a dotted name would still
    // fail the comparison; only the name and, for the link case, "victim" may remain.
    QCOMPARE(QDir(folder_->path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
             expected);
}

QTEST_MAIN(PlatformFilesTest)
#include "tst_platformfiles.moc"
