// Numbered names, the ".wav" completion and the copy that keeps the date,
// against a real folder.

#include "saving/FileCopy.h"
#include "saving/FileError.h"
#include "saving/NumberedNames.h"
#include "saving/WavExtension.h"

#include "FileSizeLimit.h"
#include "TestFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace corvantis;
using corvantis::test::readFile;
using corvantis::test::ScopedFileSizeLimit;
using corvantis::test::writeFile;

namespace {

// Names only, hidden and system entries included, so a dangling link also shows; sorted for stable
// comparison.
QStringList entriesOf(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Entries as the table writes them: "name" a file, "name/" a directory,
// "name@" a link that points nowhere.
void createEntries(const QString& folder, const QStringList& entries)
{
    for (const QString& entry : entries) {
        // chopped takes a bool, so one marker character is removed or none, e.g. "002.wav/"
        // becomes "002.wav".
        const QString path = folder + QLatin1Char('/') + entry.chopped(entry.endsWith(u'/') || entry.endsWith(u'@'));
        if (entry.endsWith(u'/'))
            QVERIFY(QDir().mkdir(path));
        else if (entry.endsWith(u'@'))
            QCOMPARE(::symlink("nowhere", QFile::encodeName(path).constData()), 0);
        else
            QVERIFY(writeFile(path, "x"));
    }
}

QStringList numbered(int first, int last)
{
    QStringList names;
    // The width of 3 is a minimum, so 1000 becomes "1000.wav".
    for (int n = first; n <= last; ++n)
        names << QStringLiteral("%1.wav").arg(n, 3, 10, QLatin1Char('0'));
    return names;
}

// A moment well before the test runs, with a fraction of a second.
const QDateTime recordedAt = QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6, 500), Qt::UTC);

void setModified(const QString& path, const QDateTime& when)
{
    QFile file(path);
    // setFileTime works on an open file, so the file is opened first.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

} // namespace

class SavingFilesTest : public QObject {
    Q_OBJECT
private slots:
    void nextNumberedName_data();
    void nextNumberedName();
    void wavExtension_data();
    void wavExtension();
    void copyKeepsContentAndDate();
    void copyFailures_data();
    void copyFailures();
    void quickSaveKeepsFileThatAppeared();
};

void SavingFilesTest::nextNumberedName_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("next");

    QTest::newRow("empty folder") << QStringList() << QStringLiteral("001.wav");
    QTest::newRow("first gap wins") << QStringList{QStringLiteral("001.wav"), QStringLiteral("003.wav")}
                                    << QStringLiteral("002.wav");
    QTest::newRow("001 to 009") << numbered(1, 9) << QStringLiteral("010.wav");
    // After 999 the names simply grow to four digits.
    QTest::newRow("001 to 999") << numbered(1, 999) << QStringLiteral("1000.wav");
    QTest::newRow("on past 1000") << numbered(1, 1000) + QStringList{QStringLiteral("1002.wav")}
                                  << QStringLiteral("1001.wav");
    // A directory of that name counts as taken.
    QTest::newRow("a directory takes its name")
        << QStringList{QStringLiteral("001.wav"), QStringLiteral("002.wav/")} << QStringLiteral("003.wav");
    // A link that points nowhere still occupies its name.
    QTest::newRow("a dangling link takes its name")
        << QStringList{QStringLiteral("001.wav@")} << QStringLiteral("002.wav");
    // Only the exact three-digit lower-case form blocks a number.
    QTest::newRow("other spellings are other names")
        << QStringList{QStringLiteral("1.wav"), QStringLiteral("01.wav"), QStringLiteral("001.WAV"),
                       QStringLiteral("001.wav.tmp")}
        << QStringLiteral("001.wav");
}

void SavingFilesTest::nextNumberedName()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, next);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    createEntries(folder.path(), entries);
    QCOMPARE(NextNumberedName(folder.path()), next);
}

void SavingFilesTest::wavExtension_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("saved");

    QTest::newRow("mp3") << QStringLiteral("/rec/take.mp3") << QStringLiteral("/rec/take.mp3.wav");
    QTest::newRow("upper-case WAV") << QStringLiteral("/rec/take.WAV") << QStringLiteral("/rec/take.WAV");
    QTest::newRow("mixed-case Wav") << QStringLiteral("/rec/take.Wav") << QStringLiteral("/rec/take.Wav");
    QTest::newRow("no extension") << QStringLiteral("/rec/take") << QStringLiteral("/rec/take");
    QTest::newRow("dot in the folder only") << QStringLiteral("/rec.d/take") << QStringLiteral("/rec.d/take");
    QTest::newRow("last extension counts") << QStringLiteral("/rec/a.wav.gz") << QStringLiteral("/rec/a.wav.gz.wav");
    // Only the last extension counts: an empty one after the dot still gets ".wav", giving two
    // dots.
    QTest::newRow("trailing dot") << QStringLiteral("/rec/take.") << QStringLiteral("/rec/take..wav");
    // A name that is just ".wav" is kept as it is.
    QTest::newRow("hidden .wav") << QStringLiteral("/rec/.wav") << QStringLiteral("/rec/.wav");
}

void SavingFilesTest::wavExtension()
{
    QFETCH(QString, chosen);
    QFETCH(QString, saved);
    QCOMPARE(withWavExtension(chosen), saved);
}

void SavingFilesTest::copyKeepsContentAndDate()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString source = folder.filePath(QStringLiteral("CorvantisTemp.wav"));
    // More than one buffer's worth, with every byte value.
    QByteArray content;
    // 7 shares no factor with 256, so i * 7 % 256 runs through every byte value once in each 256.
    for (int i = 0; i < 200000; ++i)
        content.append(char(i * 7 % 256));
    QVERIFY(writeFile(source, content));
    setModified(source, recordedAt);

    // An earlier file of the name is replaced whole.
    const QString target = folder.filePath(QStringLiteral("take.wav"));
    // The earlier file is larger than the source, so a copy that did not shorten it would leave a
    // tail and fail the read below.
    QVERIFY(writeFile(target, QByteArray(300000, 'o')));
    CopyFileKeepingDate(source, target);
    QCOMPARE(readFile(target), content);
    QCOMPARE(QFileInfo(target).lastModified().toMSecsSinceEpoch(), recordedAt.toMSecsSinceEpoch());

    // Numbering starts from 1 and "001.wav" is free, so that is the name returned.
    const QString numberedTarget = CopyFileKeepingDateToNumberedName(source, folder.path(), 1);
    QCOMPARE(numberedTarget, folder.filePath(QStringLiteral("001.wav")));
    QCOMPARE(readFile(numberedTarget), content);
    QCOMPARE(QFileInfo(numberedTarget).lastModified().toMSecsSinceEpoch(), recordedAt.toMSecsSinceEpoch());

    // No temporary or partial file is left beside the copies.
    QCOMPARE(entriesOf(folder.path()),
             (QStringList{QStringLiteral("001.wav"), QStringLiteral("CorvantisTemp.wav"), QStringLiteral("take.wav")}));
}

void SavingFilesTest::copyFailures_data()
{
    QTest::addColumn<QString>("source");     // relative to the folder
    QTest::addColumn<QString>("target");     // relative to the folder
    QTest::addColumn<bool>("limitFileSize"); // no file may grow past 1000 bytes
    QTest::addColumn<QString>("error");      // with <dir> for the folder

    QTest::newRow("missing source") << QStringLiteral("gone.wav") << QStringLiteral("take.wav") << false
                                    << QStringLiteral("Cannot open file \"<dir>/gone.wav\". No such file or directory");
    QTest::newRow("source is a folder") << QStringLiteral("sub") << QStringLiteral("take.wav") << false
                                        << QStringLiteral("Cannot open file \"<dir>/sub\". Is a directory");
    QTest::newRow("target folder missing")
        << QStringLiteral("scratch.wav") << QStringLiteral("missing/take.wav") << false
        << QStringLiteral("Cannot create file \"<dir>/missing/take.wav\". No such file or directory");
    QTest::newRow("target is a folder") << QStringLiteral("scratch.wav") << QStringLiteral("sub") << false
                                        << QStringLiteral("Cannot create file \"<dir>/sub\". Is a directory");
    // The 5000-byte scratch exceeds the 1000-byte limit, so the write fails partway into take.wav.
    QTest::newRow("copy fails midway") << QStringLiteral("scratch.wav") << QStringLiteral("take.wav") << true
                                       << QStringLiteral("Cannot write file \"<dir>/take.wav\". File too large");
}

void SavingFilesTest::copyFailures()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(bool, limitFileSize);
    QFETCH(QString, error);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(writeFile(folder.filePath(QStringLiteral("scratch.wav")), QByteArray(5000, 's')));
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    // The earlier take, which a failed copy must leave as it was.
    QVERIFY(writeFile(folder.filePath(QStringLiteral("take.wav")), "earlier take"));
    // Taken after all entries exist; a failed copy must neither add nor remove one.
    const QStringList before = entriesOf(folder.path());

    QString raised;
    {
        const ScopedFileSizeLimit limit(limitFileSize ? std::optional<rlim_t>(1000) : std::nullopt);
        QVERIFY(limit.ok());
        try {
            CopyFileKeepingDate(folder.filePath(source), folder.filePath(target));
        } catch (const FileError& e) {
            // Only FileError is caught; the message is compared with the row's expected text.
            raised = QString::fromUtf8(e.what());
        }
    }

    QCOMPARE(raised, QString(error).replace(QStringLiteral("<dir>"), folder.path()));
    QCOMPARE(entriesOf(folder.path()), before);
    // Even the row whose copy fails while writing take.wav must leave its earlier content intact.
    QCOMPARE(readFile(folder.filePath(QStringLiteral("take.wav"))), QByteArray("earlier take"));
}

void SavingFilesTest::quickSaveKeepsFileThatAppeared()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString source = folder.filePath(QStringLiteral("scratch.wav"));
    QVERIFY(writeFile(source, "the recording"));
    createEntries(folder.path(), {QStringLiteral("001.wav"), QStringLiteral("003.wav")});

    const std::uint64_t chosen = nextFreeNumber(folder.path());
    // 001 and 003 exist, so the first free number is 2.
    QCOMPARE(chosen, std::uint64_t(2));
    // Another program writes 002.wav between the choice and the copy.
    QVERIFY(writeFile(folder.filePath(QStringLiteral("002.wav")), "someone else's"));

    // 002 now exists and 003 was already taken, so the copy goes on to 004 rather than overwriting
    // the other program's file.
    const QString saved = CopyFileKeepingDateToNumberedName(source, folder.path(), chosen);
    QCOMPARE(saved, folder.filePath(QStringLiteral("004.wav")));
    QCOMPARE(readFile(saved), QByteArray("the recording"));
    QCOMPARE(readFile(folder.filePath(QStringLiteral("002.wav"))), QByteArray("someone else's"));
    QCOMPARE(entriesOf(folder.path()),
             (QStringList{QStringLiteral("001.wav"), QStringLiteral("002.wav"), QStringLiteral("003.wav"),
                          QStringLiteral("004.wav"), QStringLiteral("scratch.wav")}));
}

QTEST_GUILESS_MAIN(SavingFilesTest)
#include "tst_savingfiles.moc"
