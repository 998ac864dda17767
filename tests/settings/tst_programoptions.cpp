// The options file beside the settings file: what a missing, unreadable or
// damaged file means, and what a written one holds.

#include "FileSizeLimit.h"
#include "TestFiles.h"
#include "settings/ProgramOptions.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace corvantis;
using namespace corvantis::test;

class TestProgramOptions : public QObject {
    Q_OBJECT

private slots:
    void besideTheSettingsFile();
    void readingGivesOptionOrDefault_data();
    void readingGivesOptionOrDefault();
    void readingWhatIsNoFileGivesDefaults_data();
    void readingWhatIsNoFileGivesDefaults();
    void writtenOptionsReadBack();
    void failedWriteKeepsThePreviousFile();
    void writingKeepsEveryLineNotOurs_data();
    void writingKeepsEveryLineNotOurs();
    void writeCutShortKeepsThePreviousFile();
};

void TestProgramOptions::besideTheSettingsFile()
{
    QCOMPARE(ProgramOptions::pathBeside(QStringLiteral("/data/corvantis_Files/corvantis")),
             QStringLiteral("/data/corvantis_Files/options.ini"));
}

void TestProgramOptions::readingGivesOptionOrDefault_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<bool>("pausePlayers");
    QTest::addColumn<bool>("hearOriginal");

    QTest::newRow("off") << QByteArray("[General]\nPausePlayers=false\n") << true << false << false;
    QTest::newRow("on") << QByteArray("[General]\nPausePlayers=true\n") << true << true << false;
    QTest::newRow("off, no section, CR LF") << QByteArray("PausePlayers=false\r\n") << true << false << false;
    QTest::newRow("neither true nor false") << QByteArray("[General]\nPausePlayers=0\n") << true << true << false;
    QTest::newRow("other keys only") << QByteArray("[General]\nHearSomething=false\n") << true << true << false;
    QTest::newRow("original on") << QByteArray("[General]\nHearOriginal=true\nPausePlayers=false\n") << true << false
                                 << true;
    QTest::newRow("original off") << QByteArray("[General]\nHearOriginal=false\n") << true << true << false;
    QTest::newRow("sentence ends on") << QByteArray("[General]\nPauseAtSentenceEnd=true\n") << true << true << false;
    QTest::newRow("hands free on") << QByteArray("[General]\nHandsFree=true\n") << true << true << false;
    QTest::newRow("hands free neither true nor false")
        << QByteArray("[General]\nHandsFree=on\n") << true << true << false;
    QTest::newRow("sentence ends neither true nor false")
        << QByteArray("[General]\nPauseAtSentenceEnd=1\n") << true << true << false;
    QTest::newRow("original neither true nor false")
        << QByteArray("[General]\nHearOriginal=yes\n") << true << true << false;
    QTest::newRow("empty") << QByteArray() << true << true << false;
    QTest::newRow("binary garbage") << QByteArray("\xff\xfe\0\x01[\n=\n\x80PausePlayers", 20) << true << true << false;
    QTest::newRow("the settings record") << QByteArray(1036, '\0') << true << true << false;
    QTest::newRow("larger than an options file")
        << QByteArray("[General]\nHearOriginal=true\nPausePlayers=false\n") + QByteArray(70000, ';') << false << true
        << false;
}

void TestProgramOptions::readingGivesOptionOrDefault()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, readable);
    QFETCH(bool, pausePlayers);
    QFETCH(bool, hearOriginal);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("options.ini"));
    QVERIFY(writeFile(path, content));

    ProgramOptions options(path);
    options.setFlag(ProgramOptions::kPausePlayers, !pausePlayers); // what reading must replace
    options.setFlag(ProgramOptions::kHearOriginal, !hearOriginal);
    QCOMPARE(options.read(), readable);
    QCOMPARE(options.flag(ProgramOptions::kPausePlayers), pausePlayers);
    QCOMPARE(options.flag(ProgramOptions::kHearOriginal), hearOriginal);
    QCOMPARE(readFile(path), content); // reading never changes the file
    // Stopping at sentence ends listens to the desktop: on only when the
    // file says so.
    QCOMPARE(options.flag(ProgramOptions::kPauseAtSentenceEnd), content.contains("PauseAtSentenceEnd=true\n"));
    // Hands free records without a key: on only when the file says so.
    QCOMPARE(options.flag(ProgramOptions::kHandsFree), content.contains("HandsFree=true\n"));
}

void TestProgramOptions::readingWhatIsNoFileGivesDefaults_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << QStringLiteral("missing");
    QTest::newRow("a folder") << QStringLiteral("folder");
    QTest::newRow("a FIFO") << QStringLiteral("fifo");
    QTest::newRow("a dangling link") << QStringLiteral("dangling");
}

void TestProgramOptions::readingWhatIsNoFileGivesDefaults()
{
    QFETCH(QString, kind);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("options.ini"));
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("options.ini")));
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == QLatin1String("dangling"))
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("nowhere")), path));

    ProgramOptions options(path);
    options.setFlag(ProgramOptions::kPausePlayers, false);
    QVERIFY(!options.read()); // a FIFO would hang here
    QVERIFY(options.flag(ProgramOptions::kPausePlayers));
}

void TestProgramOptions::writtenOptionsReadBack()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("options.ini"));
    // A newer program's option survives; ours is replaced.
    QVERIFY(writeFile(path, "[General]\nHearSomething=true\nPausePlayers=true\nWeird%20Key=1\n"));

    ProgramOptions written(path);
    QVERIFY(written.read());
    written.setFlag(ProgramOptions::kPausePlayers, false);
    QVERIFY(written.write());

    QCOMPARE(readFile(path), QByteArray("[General]\nHearSomething=true\nPausePlayers=false\nWeird%20Key="
                                        "1\nHandsFree=false\nHearOriginal=false\nPauseAtSentenceEnd=false\n"));
    QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("options.ini")});

    ProgramOptions again(path);
    QVERIFY(again.read());
    QCOMPARE(again.flag(ProgramOptions::kPausePlayers), false);
    QCOMPARE(again.flag(QStringLiteral("HearSomething")), true);

    // A word (the translation's language) is read as it is and written in
    // its own line's place; a flag of ours that is no flag keeps its
    // default; a line that is not ours stays as it was.
    QVERIFY(writeFile(path, "[General]\nHearOriginal=maybe\nTranslationLanguage=pt-BR\nOther=a b\n"));
    QVERIFY(again.read());
    QCOMPARE(again.text(ProgramOptions::kTranslationLanguage), QStringLiteral("pt-BR"));
    again.setText(ProgramOptions::kTranslationLanguage, QStringLiteral("de"));
    QVERIFY(again.write());
    QCOMPARE(readFile(path), QByteArray("[General]\nHearOriginal=false\nTranslationLanguage=de\nOther=a "
                                        "b\nHandsFree=false\nPauseAtSentenceEnd=false\nPausePlayers=true\n"));
    // A word the format would quote or escape is written as none.
    again.setText(ProgramOptions::kTranslationLanguage, QStringLiteral("de DE"));
    QVERIFY(again.write());
    QVERIFY(again.read());
    QCOMPARE(again.text(ProgramOptions::kTranslationLanguage), QString());
    again.setText(ProgramOptions::kTranslationLanguage, QString());
    QVERIFY(again.write());
    QVERIFY(again.read());
    QCOMPARE(again.text(ProgramOptions::kTranslationLanguage), QString());

    // A default is written too, so that the file tells what the program does.
    QVERIFY(QFile::remove(path));
    QVERIFY(ProgramOptions(path).write());
    QCOMPARE(
        readFile(path),
        QByteArray("[General]\nHandsFree=false\nHearOriginal=false\nPauseAtSentenceEnd=false\nPausePlayers=true\n"));
}

void TestProgramOptions::failedWriteKeepsThePreviousFile()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("options.ini"));
    ProgramOptions options(path);
    options.setFlag(ProgramOptions::kPausePlayers, false);
    QVERIFY(!ProgramOptions(folder.filePath(QStringLiteral("missing/options.ini"))).write());

    // A folder in the way of the rename: the write fails and leaves nothing.
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("options.ini")));
    QVERIFY(!options.write());
    QVERIFY(QFileInfo(path).isDir());
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("options.ini")});
}

void TestProgramOptions::writingKeepsEveryLineNotOurs_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after"); // once PausePlayers is turned off

    // What a newer program may have written: comments, values that are not
    // flags, keys of its own, a section of its own.
    const QByteArray newer = "; written by a newer Corvantis\n"
                             "[General]\n"
                             "# the players pause while recording\n"
                             "PausePlayers=true\n"
                             "Foo=bar\n"
                             "Number=5\n"
                             "HearOriginal = true\n"
                             "\n"
                             "[Other]\n"
                             "PausePlayers=true\n"
                             "Colour=\"deep blue\"\n";
    QTest::newRow("a newer program's file")
        << newer
        << QByteArray(newer)
               .replace("PausePlayers=true\nFoo", "PausePlayers=false\nFoo")
               .replace("HearOriginal = true\n", "HearOriginal=true\nHandsFree=false\nPauseAtSentenceEnd=false\n");
    QTest::newRow("our option missing: added to [General]")
        << QByteArray("[General]\nFoo=bar\n\n[Other]\nNumber=5\n")
        << QByteArray("[General]\nFoo=bar\nHandsFree=false\nHearOriginal=false\nPauseAtSentenceEnd=false\nPausePlayers="
                      "false\n\n[Other]"
                      "\nNumber=5\n");
    QTest::newRow("no [General] section, CR LF, no last line end")
        << QByteArray("; mine\r\n[Other]\r\nNumber=5")
        << QByteArray("[General]\r\nHandsFree=false\r\nHearOriginal=false\r\nPauseAtSentenceEnd=false\r\nPausePlayers="
                      "false\r\n; "
                      "mine\r\n[Other]\r\nNumber=5");
    QTest::newRow("keys before any section, last line without end")
        << QByteArray("Foo=bar\nPausePlayers=true")
        << QByteArray("Foo=bar\nPausePlayers=false\nHandsFree=false\nHearOriginal=false\nPauseAtSentenceEnd=false\n");
}

// An older program that writes its options back keeps whatever it does not
// know, byte for byte, and changes only its own lines.
void TestProgramOptions::writingKeepsEveryLineNotOurs()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("options.ini"));
    QVERIFY(writeFile(path, before));

    ProgramOptions options(path);
    QVERIFY(options.read());
    options.setFlag(ProgramOptions::kPausePlayers, false);
    QVERIFY(options.write());
    QCOMPARE(readFile(path), after);

    // What was read back is what the file says.
    ProgramOptions again(path);
    QVERIFY(again.read());
    QCOMPARE(again.flag(ProgramOptions::kPausePlayers), false);
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("options.ini")});
}

// A write cut short (here by a file-size limit, as a full disk cuts it)
// leaves the options that were there whole, and nothing beside them: the
// new text goes to a file of its own that takes the name only once written.
void TestProgramOptions::writeCutShortKeepsThePreviousFile()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("options.ini"));
    const QByteArray before("[General]\nHearOriginal=true\nPausePlayers=false\n");
    QVERIFY(writeFile(path, before));
    ProgramOptions options(path);
    QVERIFY(options.read());
    options.setFlag(ProgramOptions::kPausePlayers, true);
    {
        // Room for the first line of any options file, not for the rest.
        const ScopedFileSizeLimit limit(16);
        QVERIFY(limit.ok());
        QVERIFY(!options.write());
    }
    QCOMPARE(readFile(path), before);
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("options.ini")});

    // Without the limit the same write goes through.
    QVERIFY(options.write());
    ProgramOptions again(path);
    QVERIFY(again.read());
    QCOMPARE(again.flag(ProgramOptions::kPausePlayers), true);
    QCOMPARE(again.flag(ProgramOptions::kHearOriginal), true);
}

QTEST_GUILESS_MAIN(TestProgramOptions)
#include "tst_programoptions.moc"
