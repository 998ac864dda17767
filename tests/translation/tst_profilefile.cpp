// The translation file format without any window: the profile file's reader
// and writer, the line loader and saver, and what both do with bad bytes.

#include "translation/FileBytes.h"
#include "translation/ProfileFile.h"
#include "translation/TextLines.h"

#include "FormatBytes.h"
#include "TestFiles.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace corvantis;
using corvantis::test::readFile;
using corvantis::test::utf16leLines;
using corvantis::test::writeFile;

namespace {

using Writes = QList<QStringList>; // section, key, value
using Reads = QList<QStringList>;  // section, key, expected value

// Three thousand characters: 2990 'x' and then ten digits. The row that writes it expects the
// whole line on disk but only left(2047) back from the reader, and that part is all 'x', so a read
// that kept any of the digits would fail.
const QString kLong3000 = QString(2990, QLatin1Char('x')) + QStringLiteral("0123456789");

} // namespace

// Each private slot runs as one test function; a slot ending in _data fills the rows that QtTest
// hands, one run per row, to the slot of the same name without it.
class ProfileFileTest : public QObject {
    Q_OBJECT
private slots:
    void writeThenRead_data();
    void writeThenRead();
    void refusesWhatCannotBeReadBack_data();
    void refusesWhatCannotBeReadBack();
    void readsByTheRulesOfItsHeader_data();
    void readsByTheRulesOfItsHeader();

    void splitsLines_data();
    void splitsLines();
    void oneTextInEveryEncodingGivesTheSameLines_data();
    void oneTextInEveryEncodingGivesTheSameLines();
    void savesLinesAsUtf16WithCrLfAfterEach();
    void loadReportsTheSystemsReason();

    void badBytesNeverBreakTheReader_data();
    void badBytesNeverBreakTheReader();
    void mutatedFilesStillTakeAndGiveBackValues();
};

// One table for the writer and the reader; every row runs on a file held in
// memory and on a file on disk written and read through the paths.
void ProfileFileTest::writeThenRead_data()
{
    // onDisk chooses a ProfileFile kept in memory or one read and saved through a path, and
    // fileExists says whether the bytes of before are there to start from. after holds the lines
    // that the final bytes must equal once passed through utf16leLines, and reads holds section,
    // key and expected value triples, checked on what is read back.
    QTest::addColumn<bool>("onDisk");
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<Writes>("writes");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<Reads>("reads");

    // Two sections of one key each; several rows below start from this file.
    const QByteArray two = utf16leLines({"[A]", "x=1", "[B]", "y=2"});
    // Lines of kinds the writer never makes: a comment, a key above every section, blank lines,
    // blanks around a key and a value, and a line without an equals sign. The row that uses it
    // checks that they all come out as they went in.
    const QByteArray foreign = utf16leLines({"; made by hand", "orphan=before any section", "", "[Other]",
                                             "a = spaced ", "just text", "[A]", "x=1", "", "[Tail]", "t=3"});

    // One case of the table; name becomes the start of the QTest row name.
    struct Row {
        const char* name;
        bool exists;
        QByteArray before;
        Writes writes;
        QStringList after;
        Reads reads;
    };
    // Traced on "new key at the end of its section": z=3 goes after x=1 and before [B], not at the
    // end of the file. In "names match in any case", section A and key x find "[a]" and " X ", and
    // the line keeps that spelling and blank as " X =9". In the foreign row, orphan under A reads
    // empty, so a key above every section belongs to none. The locale row starts without a mark
    // and comes out as UTF-16LE.
    const QList<Row> rows = {
        {"new file", false, {}, {{"S", "k", "v"}}, {"[S]", "k=v"}, {{"S", "k", "v"}}},
        {"empty file with mark",
         true,
         QByteArray("\xFF\xFE", 2),
         {{"S", "k", "v"}, {"T", "h", "w"}},
         {"[S]", "k=v", "[T]", "h=w"},
         {{"S", "k", "v"}, {"T", "h", "w"}}},
        {"new section at the end",
         true,
         two,
         {{"C", "z", "3"}},
         {"[A]", "x=1", "[B]", "y=2", "[C]", "z=3"},
         {{"C", "z", "3"}, {"A", "x", "1"}}},
        {"new key at the end of its section",
         true,
         two,
         {{"A", "z", "3"}},
         {"[A]", "x=1", "z=3", "[B]", "y=2"},
         {{"A", "z", "3"}, {"B", "y", "2"}}},
        {"replaced key keeps its place",
         true,
         utf16leLines({"[A]", "x=1", "y=2", "[B]", "x=5"}),
         {{"A", "x", "9"}},
         {"[A]", "x=9", "y=2", "[B]", "x=5"},
         {{"A", "x", "9"}, {"B", "x", "5"}}},
        {"names match in any case",
         true,
         utf16leLines({"[a]", " X =1"}),
         {{"A", "x", "9"}},
         {"[a]", " X =9"},
         {{"A", "x", "9"}, {"a", "X", "9"}}},
        {"foreign lines and sections untouched",
         true,
         foreign,
         {{"A", "x", "2"}, {"A", "n", "new"}, {"Z", "z", "z"}},
         {"; made by hand", "orphan=before any section", "", "[Other]", "a = spaced ", "just text", "[A]", "x=2",
          "n=new", "", "[Tail]", "t=3", "[Z]", "z=z"},
         {{"Other", "a", " spaced "}, {"A", "n", "new"}, {"Tail", "t", "3"}, {"A", "orphan", ""}}},
        {"blanks of a value kept",
         false,
         {},
         {{"S", "k", "  padded\t "}, {"S", "q", " \"quoted\" = "}},
         {"[S]", "k=  padded\t ", "q= \"quoted\" = "},
         {{"S", "k", "  padded\t "}, {"S", "q", " \"quoted\" = "}}},
        {"3000 characters read as 2047",
         false,
         {},
         {{"S", "long", kLong3000}},
         {"[S]", "long=" + kLong3000},
         {{"S", "long", kLong3000.left(2047)}}},
        {"missing key and section", true, two, {}, {"[A]", "x=1", "[B]", "y=2"}, {{"A", "y", ""}, {"C", "x", ""}}},
        {"empty value", false, {}, {{"S", "k", ""}}, {"[S]", "k="}, {{"S", "k", ""}}},
        {"file in the locale encoding",
         true,
         QByteArray(QStringEncoder(QStringConverter::System).encode(QStringLiteral("[A]\nx=Grüße\n"))),
         {{"A", "y", "Привет"}},
         {"[A]", "x=Grüße", "y=Привет"},
         {{"A", "x", "Grüße"}}},
    };
    // Every row is added twice, the in-memory pass first, so the names read "new file, in memory"
    // and later "new file, on disk".
    for (const bool onDisk : {false, true})
        for (const Row& row : rows)
            QTest::addRow("%s, %s", row.name, onDisk ? "on disk" : "in memory")
                << onDisk << row.exists << row.before << row.writes << row.after << row.reads;
}

void ProfileFileTest::writeThenRead()
{
    QFETCH(bool, onDisk);
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, before);
    QFETCH(Writes, writes);
    QFETCH(QStringList, after);
    QFETCH(Reads, reads);

    QByteArray bytes;
    // Optional because, on disk, ProfileFile::read may find no file; the check after the loop
    // allows that only when nothing was written.
    std::optional<ProfileFile> read;
    if (!onDisk) {
        // With no file to start from, the writer begins from an empty ProfileFile rather than from
        // parsed bytes.
        ProfileFile file = fileExists ? ProfileFile::fromBytes(before) : ProfileFile();
        for (const QStringList& write : writes)
            QVERIFY(file.setValue(write[0], write[1], write[2]));
        bytes = file.toBytes();
        // The reads are checked on a fresh parse of the written bytes, not on the object that was
        // changed, so they show what a later reader finds.
        read = ProfileFile::fromBytes(bytes);
    } else {
        // QTemporaryDir removes the folder and everything in it when it goes out of scope, at the
        // end of this branch, after the checks that need the file.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Profile.txt"));
        if (fileExists)
            QVERIFY(writeFile(path, before));
        // Each value goes in as its own read, change and write of the file.
        for (const QStringList& write : writes) {
            QString reason;
            std::optional<ProfileFile> file = ProfileFile::read(path, &reason);
            // The first write to a file that is not there yet fails to read, with the system's
            // message; the loop then goes on from an empty ProfileFile, and later writes read the
            // file this one saved.
            if (!file) {
                QCOMPARE(reason, QStringLiteral("No such file or directory"));
                file.emplace();
            }
            QVERIFY(file->setValue(write[0], write[1], write[2]));
            QVERIFY(file->save(path).ok());
        }
        // bytes come from disk only when a file was put there or a save took place; otherwise
        // there is nothing to read.
        bytes = fileExists || !writes.isEmpty() ? readFile(path) : QByteArray();
        read = ProfileFile::read(path);
        QVERIFY(read || writes.isEmpty());
        // Counting hidden files too, the folder must hold the profile alone, so anything save
        // makes beside it on the way is gone by the time it returns.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Profile.txt"});
    }

    // Both passes must give the same bytes, those of utf16leLines(after), whatever encoding before
    // had.
    QCOMPARE(bytes, utf16leLines(after));
    // read is used without a check: every row either starts from a file or writes one, so read
    // holds a file by this point.
    for (const QStringList& expected : reads)
        QCOMPARE(read->value(expected[0], expected[1]), expected[2]);
}

// Each row holds a name or value that a reader would split differently from what was written. A
// break would start a new line, "a=b" would split at its equals sign, "[T]" would read as a header
// and ";k" as a comment, "k " would lose its blank, an empty key would make a line that starts
// with '=', and "S]x" would end its header early.
void ProfileFileTest::refusesWhatCannotBeReadBack_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("line break in a value") << "S"
                                           << "k"
                                           << "two\nlines";
    QTest::newRow("carriage return in a value") << "S"
                                                << "k"
                                                << "two\rlines";
    QTest::newRow("line break in a key") << "S"
                                         << "k\n[X]"
                                         << "v";
    QTest::newRow("equals sign in a key") << "S"
                                          << "a=b"
                                          << "v";
    QTest::newRow("key that reads as a header") << "S"
                                                << "[T]"
                                                << "v";
    QTest::newRow("key that reads as a comment") << "S"
                                                 << ";k"
                                                 << "v";
    QTest::newRow("key with a blank end") << "S"
                                          << "k "
                                          << "v";
    QTest::newRow("empty key") << "S"
                               << ""
                               << "v";
    QTest::newRow("bracket in a section") << "S]x"
                                          << "k"
                                          << "v";
    QTest::newRow("empty section") << ""
                                   << "k"
                                   << "v";
}

void ProfileFileTest::refusesWhatCannotBeReadBack()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    // The file already holds S.k, so a refusal cannot pass for a write that happened to change
    // nothing.
    ProfileFile file = ProfileFile::fromBytes(utf16leLines({"[S]", "k=old"}));
    QVERIFY(!file.setValue(section, key, value));
    // A refused write returns false and leaves the bytes exactly as they were parsed.
    QCOMPARE(file.toBytes(), utf16leLines({"[S]", "k=old"}));
}

void ProfileFileTest::readsByTheRulesOfItsHeader_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    // Each line of messy carries one rule, traced by the rows below. "  [ Spaced ]  trailing" is
    // section Spaced, with the blanks inside the brackets and the text after them dropped.
    // "[Broken" lacks its bracket and so is no header, and "[dup]" repeats Dup in another case.
    const QStringList messy = {"  [ Spaced ]  trailing",
                               "\tkey\t=\tvalue ",
                               "other=a=b",
                               "=no key",
                               "; c=comment",
                               "[Dup]",
                               "k=first",
                               "k=second",
                               "[Broken",
                               "b=in Dup still",
                               "[dup]",
                               "k=third",
                               "c=in the second"};
    // The blanks around the key go, but the value after '=' keeps its tab and its trailing blank:
    // "\tvalue ".
    QTest::newRow("blanks around names dropped") << messy << "Spaced"
                                                 << "key"
                                                 << "\tvalue ";
    // Section and key match in any case, and the line splits only at its first equals sign,
    // leaving "a=b" as the value.
    QTest::newRow("value holds later equals signs") << messy << "spaced"
                                                    << "OTHER"
                                                    << "a=b";
    // "; c=comment" holds an equals sign, yet as a comment line it gives no key "; c".
    QTest::newRow("comment is no entry") << messy << "Spaced"
                                         << "; c"
                                         << "";
    // Of two k lines in one section, the first is read.
    QTest::newRow("first of two keys") << messy << "Dup"
                                       << "k"
                                       << "first";
    QTest::newRow("header without its bracket is none") << messy << "DUP"
                                                        << "b"
                                                        << "in Dup still";
    // c sits only under "[dup]"; the reader takes the first section of a name, so Dup.c reads
    // empty.
    QTest::newRow("second section of a name is not read") << messy << "Dup"
                                                          << "c"
                                                          << "";
    // 2046 characters plus one character of two UTF-16 units make 2048 units. The cap of 2047
    // falls between the two units, and the reader drops both rather than keep half, leaving 2046.
    QTest::newRow("surrogate pair not split")
        << QStringList{"[S]", "k=" + QString(2046, QLatin1Char('a')) + QStringLiteral("\U0001F600")} << "S"
        << "k" << QString(2046, QLatin1Char('a'));
}

void ProfileFileTest::readsByTheRulesOfItsHeader()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(ProfileFile::fromBytes(utf16leLines(lines)).value(section, key), expected);
}

void ProfileFileTest::splitsLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    // CR, LF and CR LF each count as one break.
    QTest::newRow("CR LF") << "a\r\nb" << QStringList{"a", "b"};
    QTest::newRow("CR alone") << "a\rb" << QStringList{"a", "b"};
    QTest::newRow("LF alone") << "a\nb" << QStringList{"a", "b"};
    // LF followed by CR is not taken as a pair: it ends two lines, with an empty one between them.
    QTest::newRow("LF CR is two breaks") << "a\n\rb" << QStringList{"a", "", "b"};
    // A break at the end closes the last line without opening another, so "a\n\n" gives "a" and
    // one empty line, and an empty text gives no line at all.
    QTest::newRow("final break adds no line") << "a\r\n" << QStringList{"a"};
    QTest::newRow("empty line before the end") << "a\n\n" << QStringList{"a", ""};
    QTest::newRow("only a break") << "\r\n" << QStringList{""};
    QTest::newRow("nothing") << "" << QStringList{};
}

void ProfileFileTest::splitsLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(TextLines::split(text), lines);
}

void ProfileFileTest::oneTextInEveryEncodingGivesTheSameLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    // Non-ASCII letters in two scripts and an empty line, so each decoder's handling of both shows
    // in one comparison.
    const QStringList lines = {"[FormCorvantis_Captions]", "Record1=Aufnahme ÄÖÜ", "Say1=Говорить", "", "Save0=ß"};
    // Each encoding is added with and without a final CR LF; both give the same list, since a
    // final break adds no line.
    for (const bool finalBreak : {true, false}) {
        const QString text = lines.join(QStringLiteral("\r\n")) + (finalBreak ? QStringLiteral("\r\n") : QString());
        const char* ending = finalBreak ? "last line ended" : "last line without a break";
        // Each UTF row starts with its standard byte order mark; the locale row has none and is
        // read in the system encoding.
        QTest::addRow("UTF-16LE, %s", ending)
            << QByteArray("\xFF\xFE", 2) + QByteArray(QStringEncoder(QStringConverter::Utf16LE).encode(text)) << lines;
        QTest::addRow("UTF-16BE, %s", ending)
            << QByteArray("\xFE\xFF", 2) + QByteArray(QStringEncoder(QStringConverter::Utf16BE).encode(text)) << lines;
        QTest::addRow("UTF-8 with mark, %s", ending)
            << QByteArray("\xEF\xBB\xBF", 3) + QByteArray(QStringEncoder(QStringConverter::Utf8).encode(text)) << lines;
        QTest::addRow("locale encoding, %s", ending)
            << QByteArray(QStringEncoder(QStringConverter::System).encode(text)) << lines;
    }
}

void ProfileFileTest::oneTextInEveryEncodingGivesTheSameLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    // The decoder working from memory and the loader working from a file must agree on the same
    // bytes.
    QCOMPARE(TextLines::fromBytes(bytes), lines);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("chosen.txt"));
    QVERIFY(writeFile(path, bytes));
    const TextLines::LoadResult loaded = TextLines::load(path);
    QVERIFY(loaded.ok);
    QCOMPARE(loaded.lines, lines);
    // Saved again, every one of them gives the same bytes.
    QCOMPARE(TextLines::toBytes(loaded.lines), utf16leLines(lines));
}

void ProfileFileTest::savesLinesAsUtf16WithCrLfAfterEach()
{
    // With no lines, only the UTF-16LE mark is written.
    QCOMPARE(TextLines::toBytes({}), QByteArray("\xFF\xFE", 2));
    // Each line, the empty last one included, is followed by CR LF: 2 bytes of mark, 2 for "a" and
    // 4 for each of the two breaks make the 12 compared.
    QCOMPARE(TextLines::toBytes({"a", ""}), QByteArray("\xFF\xFE"
                                                       "a\0\r\0\n\0\r\0\n\0",
                                                       12));
    // A second mark at the start of the text is text, kept as it is.
    QCOMPARE(TextLines::fromBytes(QByteArray("\xFF\xFE\xFF\xFE"
                                             "a\0",
                                             6)),
             QStringList{QStringLiteral("\uFEFFa")});
}

void ProfileFileTest::loadReportsTheSystemsReason()
{
    // The reasons are the system's error texts, compared word for word.
    QTemporaryDir folder;
    const TextLines::LoadResult missing = TextLines::load(folder.filePath(QStringLiteral("gone.txt")));
    QVERIFY(!missing.ok);
    QCOMPARE(missing.reason, QStringLiteral("No such file or directory"));
    // Loading a folder fails with a reason of its own instead of giving empty lines.
    const TextLines::LoadResult directory = TextLines::load(folder.path());
    QVERIFY(!directory.ok);
    QCOMPARE(directory.reason, QStringLiteral("Is a directory"));
    // A FIFO would make a plain open wait for a writer for ever.
    const QString fifo = folder.filePath(QStringLiteral("fifo.txt"));
    // 0600 lets only the owner read and write the pipe; mkfifo returns 0 when it made it.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const TextLines::LoadResult pipe = TextLines::load(fifo);
    QVERIFY(!pipe.ok);
    // The load comes back at once with this reason instead of waiting.
    QCOMPARE(pipe.reason, QStringLiteral("Not a regular file"));
    const QString big = folder.filePath(QStringLiteral("big.txt"));
    // 1025 bytes against the limit of 1024 passed to FileBytes::read: one byte over is enough for
    // a refusal.
    QVERIFY(writeFile(big, QByteArray(1025, 'a')));
    const FileBytes::ReadResult tooBig = FileBytes::read(big, 1024);
    QVERIFY(!tooBig.ok);
    QCOMPARE(tooBig.reason, QStringLiteral("File too large"));
}

void ProfileFileTest::badBytesNeverBreakTheReader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Each row is named for what is wrong with its bytes; none is a file the writer could have
    // made.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("half a mark") << QByteArray("\xFF", 1);
    QTest::newRow("odd UTF-16 length") << QByteArray("\xFF\xFE[\0S\0]\0\n\0k\0=\0v", 14);
    QTest::newRow("lone surrogates") << QByteArray("\xFF\xFE[\0S\0]\0\n\0k\0=\0\x00\xD8\n\0\x00\xDC", 20);
    QTest::newRow("NUL characters") << QByteArray("\xFF\xFE[\0S\0\0\0]\0\n\0k\0=\0\0\0", 18);
    QTest::newRow("broken UTF-8") << QByteArray("\xEF\xBB\xBF[S]\n\xC3k=\xFF\xFEv\n", 14);
    QTest::newRow("only brackets") << QByteArray("[[[]]]]\n]]][[\n=\n==\n[=]\n");
    QTest::newRow("UTF-16 marks in the text") << QByteArray("\xFE\xFF\xFF\xFE\xFE\xFF", 6);
}

void ProfileFileTest::badBytesNeverBreakTheReader()
{
    QFETCH(QByteArray, bytes);
    ProfileFile file = ProfileFile::fromBytes(bytes);
    // What the damaged file gives for S.k is left open; the call only has to return.
    static_cast<void>(file.value(QStringLiteral("S"), QStringLiteral("k")));
    // Whatever was there, a value written reads back, also after a round trip.
    QVERIFY(file.setValue(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral(" new ")));
    QCOMPARE(ProfileFile::fromBytes(file.toBytes()).value(QStringLiteral("S"), QStringLiteral("k")),
             QStringLiteral(" new "));
}

// Random damage to a real file: the reader never fails, and the writer's
// promise (what is written reads back as written) holds on whatever it finds.
void ProfileFileTest::mutatedFilesStillTakeAndGiveBackValues()
{
    // Say1 exists under Captions but not under Hints, so the write below usually adds a new key to
    // a section that the damage may have broken.
    const QByteArray good = utf16leLines(
        {"[FormCorvantis_Captions]", "Record1=Record", "Say1=Say", "[FormCorvantis_Hints]", "Record1=Enter"});
    QRandomGenerator random(20261217); // fixed seed: the same cases every run
    // 3000 rounds of 1 to 8 changes each, since bounded(8) gives 0 to 7.
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = good;
        const int changes = 1 + int(random.bounded(8));
        for (int change = 0; change < changes; ++change) {
            // Each removal takes at most 4 bytes, so eight of them leave the file far from empty,
            // and the range for at never shrinks to zero.
            const qsizetype at = random.bounded(int(bytes.size()));
            // Three kinds of damage with equal chance: a byte overwritten, a run removed, a byte
            // inserted.
            switch (random.bounded(3)) {
            case 0:
                bytes[at] = char(random.bounded(256));
                break;
            case 1:
                // 1 + bounded(4) removes 1 to 4 bytes; when the run passes the end,
                // QByteArray::remove stops at the end.
                bytes.remove(at, 1 + random.bounded(4));
                break;
            default:
                // bounded(8) picks one of the eight characters of the literal, never the NUL that
                // ends it.
                bytes.insert(at, "[]=\r\n\xFF\xFE\xD8"[random.bounded(8)]);
                break;
            }
        }
        ProfileFile file = ProfileFile::fromBytes(bytes);
        // Blanks at both ends and the round number, so each round expects a value that no earlier
        // round wrote.
        const QString value = QStringLiteral(" v%1 ").arg(round);
        QVERIFY(file.setValue(QStringLiteral("FormCorvantis_Hints"), QStringLiteral("Say1"), value));
        const ProfileFile again = ProfileFile::fromBytes(file.toBytes());
        QCOMPARE(again.value(QStringLiteral("FormCorvantis_Hints"), QStringLiteral("Say1")), value);
        // The written file parses back into the same lines, so whatever the writer kept of the
        // damage reads the same a second time.
        QCOMPARE(again.lines(), file.lines());
    }
}

// Runs the tests under a QCoreApplication, with no widgets.
QTEST_GUILESS_MAIN(ProfileFileTest)
#include "tst_profilefile.moc"
