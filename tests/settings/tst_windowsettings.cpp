// The settings file from start to exit: what a file on disk does to the
// window and the option ticks, and what file is written back at exit.

#include "settings/WindowSettings.h"
#include "settings/WindowSettingsApplier.h"
#include "settings/WindowSettingsFile.h"

#include "TestFiles.h"
#include "command/Command.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <csignal>
#include <optional>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace corvantis;
using corvantis::test::readFile;
using corvantis::test::writeFile;

namespace {

// A record laid out field by field, as the file format describes it.
struct RecordFields {
    qint32 left = 0, top = 0, width = 0, height = 0;
    QByteArray reserved16 = QByteArray(16, '\0');
    QString folder;             // padded with spaces when not empty
    bool folderNeverSet = true; // 500 zero code units
    quint8 middle = 0, right = 0;
    QByteArray reserved2 = QByteArray(2, '\0');
};

QByteArray bytesOf(const RecordFields& fields)
{
    QByteArray bytes;
    for (qint32 value : {fields.left, fields.top, fields.width, fields.height}) {
        char le[4];
        qToLittleEndian(value, le);
        bytes.append(le, 4);
    }
    bytes += fields.reserved16;
    for (int i = 0; i < 500; ++i) {
        char16_t unit = 0;
        if (!fields.folderNeverSet)
            unit = i < fields.folder.size() ? fields.folder.at(i).unicode() : u' ';
        char le[2];
        qToLittleEndian(unit, le);
        bytes.append(le, 2);
    }
    bytes.append(char(fields.middle));
    bytes.append(char(fields.right));
    bytes += fields.reserved2;
    return bytes;
}

// The record in the file that most rows start from: a window placed partly
// off the screen, both options ticked, a remembered folder, reserved bytes.
RecordFields storedRecord()
{
    RecordFields fields;
    fields.left = -5;
    fields.top = 7;
    fields.width = 250;
    fields.height = 100;
    fields.reserved16 = QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10");
    fields.folder = QStringLiteral("/home/ann/Rec/");
    fields.folderNeverSet = false;
    fields.middle = 1;
    fields.right = 1;
    fields.reserved2 = QByteArray::fromHex("abcd");
    return fields;
}

// Where the window is when the program ends, in every row.
const QRect windowAtExit(300, 200, 220, 140);

} // namespace

class WindowSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void startToExit_data();
    void startToExit();
    void lastSaveFolder_data();
    void lastSaveFolder();
    void longFolderIsRefused();
    void failedWriteKeepsPreviousFile();
};

void WindowSettingsTest::startToExit_data()
{
    QTest::addColumn<std::optional<QByteArray>>("file"); // nullopt: no file
    QTest::addColumn<int>("mode");                       // of the file before the start
    QTest::addColumn<std::optional<QRect>>("placedAt");  // bounds set at start
    QTest::addColumn<bool>("middleTicked");
    QTest::addColumn<bool>("rightTicked");
    QTest::addColumn<bool>("fileKeptAtStart");
    QTest::addColumn<QByteArray>("written"); // the file after exit

    const RecordFields stored = storedRecord();
    const QByteArray storedBytes = bytesOf(stored);
    const QRect storedBounds(stored.left, stored.top, stored.width, stored.height);

    // At exit the window's bounds and the ticks are captured; the rest of
    // the record is what was read at start.
    const auto atExit = [](RecordFields fields, bool middle, bool right) {
        fields.left = windowAtExit.x();
        fields.top = windowAtExit.y();
        fields.width = windowAtExit.width();
        fields.height = windowAtExit.height();
        fields.middle = middle ? 1 : 0;
        fields.right = right ? 1 : 0;
        return bytesOf(fields);
    };
    const QByteArray fresh = atExit(RecordFields{}, false, false);

    QTest::newRow("no file") << std::optional<QByteArray>() << 0600 << std::optional<QRect>() << false << false << false
                             << fresh;
    QTest::newRow("empty file") << std::optional<QByteArray>(QByteArray()) << 0600 << std::optional<QRect>() << false
                                << false << false << fresh;

    // A short file places what it holds and is deleted; the sizes are
    // complete from 16 bytes on (and here already from 15, the height's
    // missing top byte being zero anyway).
    RecordFields boundsOnly;
    boundsOnly.left = stored.left;
    boundsOnly.top = stored.top;
    boundsOnly.width = stored.width;
    boundsOnly.height = stored.height;
    QTest::newRow("15 bytes") << std::optional<QByteArray>(storedBytes.left(15)) << 0600
                              << std::optional<QRect>(storedBounds) << false << false << false
                              << atExit(RecordFields{}, false, false);
    QTest::newRow("16 bytes") << std::optional<QByteArray>(storedBytes.left(16)) << 0600
                              << std::optional<QRect>(storedBounds) << false << false << false
                              << atExit(RecordFields{}, false, false);
    // All but the last reserved byte: both flags are there.
    RecordFields allButOne = stored;
    allButOne.reserved2 = QByteArray::fromHex("ab00");
    QTest::newRow("1035 bytes") << std::optional<QByteArray>(storedBytes.left(1035)) << 0600
                                << std::optional<QRect>(storedBounds) << true << true << false
                                << atExit(allButOne, true, true);

    QTest::newRow("whole record") << std::optional<QByteArray>(storedBytes) << 0600
                                  << std::optional<QRect>(storedBounds) << true << true << true
                                  << atExit(stored, true, true);
    QTest::newRow("longer file") << std::optional<QByteArray>(storedBytes + QByteArray(100, 'x')) << 0600
                                 << std::optional<QRect>(storedBounds) << true << true << true
                                 << atExit(stored, true, true);

    // A size of zero or less applies neither the bounds nor the ticks.
    RecordFields zeroWidth = stored;
    zeroWidth.width = 0;
    QTest::newRow("zero width, both flags")
        << std::optional<QByteArray>(bytesOf(zeroWidth)) << 0600 << std::optional<QRect>() << false << false << true
        << atExit(stored, false, false);
    RecordFields negativeHeight = stored;
    negativeHeight.height = -100;
    QTest::newRow("negative height, both flags")
        << std::optional<QByteArray>(bytesOf(negativeHeight)) << 0600 << std::optional<QRect>() << false << false
        << true << atExit(stored, false, false);

    RecordFields flagTwo = stored;
    flagTwo.middle = 2;
    flagTwo.right = 0;
    QTest::newRow("flag of 2") << std::optional<QByteArray>(bytesOf(flagTwo)) << 0600
                               << std::optional<QRect>(storedBounds) << true << false << true
                               << atExit(stored, true, false);

    QTest::newRow("read-only file") << std::optional<QByteArray>(storedBytes) << 0444
                                    << std::optional<QRect>(storedBounds) << true << true << true
                                    << atExit(stored, true, true);
}

void WindowSettingsTest::startToExit()
{
    QFETCH(std::optional<QByteArray>, file);
    QFETCH(int, mode);
    QFETCH(std::optional<QRect>, placedAt);
    QFETCH(bool, middleTicked);
    QFETCH(bool, rightTicked);
    QFETCH(bool, fileKeptAtStart);
    QFETCH(QByteArray, written);

    QTemporaryDir dataFolder;
    QVERIFY(dataFolder.isValid());
    const QString path = dataFolder.filePath(QStringLiteral("corvantis"));
    if (file) {
        QVERIFY(writeFile(path, *file));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)), 0);
    }

    WindowSettings record;
    std::optional<QRect> placed;
    Command middle(QStringLiteral("MiddleButtonInAnyProgram0"));
    Command right(QStringLiteral("RightButtonInAnyProgram0"));
    int handlerRuns = 0;
    middle.setHandler([&handlerRuns] { ++handlerRuns; });
    right.setHandler([&handlerRuns] { ++handlerRuns; });
    WindowSettingsApplier applier(
        record, path, {[] { return windowAtExit; }, [&placed](const QRect& r) { placed = r; }}, middle, right);

    applier.loadWindowSettings();
    QCOMPARE(placed, placedAt);
    QCOMPARE(middle.isChecked(), middleTicked);
    QCOMPARE(right.isChecked(), rightTicked);
    QCOMPARE(handlerRuns, 0);
    QCOMPARE(QFile::exists(path), fileKeptAtStart);
    if (fileKeptAtStart) {
        // Readable and writable by its owner now, and no more open to others.
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
        QCOMPARE(status.st_mode & 0777, static_cast<mode_t>(mode | 0600));
    }

    applier.saveWindowSettings();
    QCOMPARE(readFile(path).toHex(), written.toHex());
    struct stat status {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
    QCOMPARE(status.st_mode & 0077, mode_t(0));
    // Nothing but the settings file is left in the folder.
    QCOMPARE(QDir(dataFolder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("corvantis")});
}

void WindowSettingsTest::lastSaveFolder_data()
{
    QTest::addColumn<QString>("field"); // the 500 code units, shorter ones padded with zeros
    QTest::addColumn<QString>("read");

    QTest::newRow("never set") << QString() << QString();
    QTest::newRow("all spaces") << QString(500, u' ') << QString();
    QTest::newRow("folder and spaces") << QStringLiteral("/home/ann/Rec/") + QString(486, u' ')
                                       << QStringLiteral("/home/ann/Rec/");
    QTest::newRow("controls and zeros around")
        << QStringLiteral("\t\n ") + QChar(u'\0') + QStringLiteral("/a b/c/\r") + QChar(u'\0')
        << QStringLiteral("/a b/c/");
    QTest::newRow("a folder ending in a space loses it") << QStringLiteral("/rec ") << QStringLiteral("/rec");
    QTest::newRow("not Latin") << QStringLiteral("/home/анна/录音/") << QStringLiteral("/home/анна/录音/");
    QTest::newRow("full field") << QStringLiteral("/") + QString(498, u'x') + QStringLiteral("/")
                                << QStringLiteral("/") + QString(498, u'x') + QStringLiteral("/");
}

void WindowSettingsTest::lastSaveFolder()
{
    QFETCH(QString, field);
    QFETCH(QString, read);

    RecordFields fields;
    fields.folderNeverSet = false;
    fields.folder = field.leftJustified(500, QChar(u'\0'));
    WindowSettings record;
    QVERIFY(record.placeBytes(bytesOf(fields)));
    QCOMPARE(record.lastSaveFolder(), read);

    // Stored again, the folder reads the same and fills the field with spaces.
    QVERIFY(record.setLastSaveFolder(read));
    RecordFields padded;
    padded.folderNeverSet = false;
    padded.folder = read;
    QCOMPARE(record.toBytes().toHex(), bytesOf(padded).toHex());
    QCOMPARE(record.lastSaveFolder(), read);
}

void WindowSettingsTest::longFolderIsRefused()
{
    WindowSettings record;
    QVERIFY(record.setLastSaveFolder(QStringLiteral("/home/ann/Rec/")));
    const QByteArray before = record.toBytes();
    QVERIFY(!record.setLastSaveFolder(QStringLiteral("/") + QString(499, u'x') + QStringLiteral("/")));
    QCOMPARE(record.toBytes(), before);
    QCOMPARE(record.lastSaveFolder(), QStringLiteral("/home/ann/Rec/"));
}

void WindowSettingsTest::failedWriteKeepsPreviousFile()
{
    QTemporaryDir dataFolder;
    QVERIFY(dataFolder.isValid());
    const QString path = dataFolder.filePath(QStringLiteral("corvantis"));
    const QByteArray previous = bytesOf(storedRecord());
    QVERIFY(writeFile(path, previous));

    WindowSettings record;
    record.setBounds(1, 2, 3, 4);
    // No file may grow beyond 100 bytes (root ignores permissions, not this),
    // so writing the record fails; the signal that comes with it is ignored.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit oldLimit{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
    rlimit limit = oldLimit;
    limit.rlim_cur = 100;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const bool written = WindowSettingsFile(path).write(record);
    ::setrlimit(RLIMIT_FSIZE, &oldLimit);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!written);
    QCOMPARE(readFile(path).toHex(), previous.toHex());
    QCOMPARE(QDir(dataFolder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("corvantis")});
}

QTEST_GUILESS_MAIN(WindowSettingsTest)
#include "tst_windowsettings.moc"
