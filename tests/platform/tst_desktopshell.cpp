// The desktop shell: programs start with exactly their arguments and are
// collected when they end; only documents go to the desktop's document
// opener, never a program file that cannot be started.

#include "DocumentOpener.h"
#include "TestFiles.h"
#include "platform/DesktopShell.h"

#include <QDesktopServices>
#include <QDirIterator>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <csignal>

#include <unistd.h>

using corvantis::test::DocumentOpener;
using corvantis::test::readFile;
using corvantis::test::writeFile;

namespace {

constexpr QFileDevice::Permissions readWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions executable = readWrite | QFileDevice::ExeOwner;

// A script that lists its arguments, one per line in brackets, into
// marker; written aside (a file of each run's own) and renamed so the file
// appears complete.
QByteArray argumentLister(const QString& marker)
{
    return QByteArray("#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '")
        .append(QFile::encodeName(marker))
        .append(".part.'$$ && mv '")
        .append(QFile::encodeName(marker))
        .append(".part.'$$ '")
        .append(QFile::encodeName(marker))
        .append("'\n");
}

// The children of this process as /proc shows them, with their state
// letter ('Z' for one that ended and was never collected).
QMap<int, char> childrenOfThisProcess()
{
    QMap<int, char> children;
    const int self = QCoreApplication::applicationPid();
    QDirIterator entries(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        QFile stat(entries.next() + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ...": comm may hold spaces and brackets.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toInt() == self)
            children.insert(text.left(text.indexOf(' ')).toInt(), fields[0].at(0));
    }
    return children;
}

// The session a process runs in, as /proc shows it; -1 when it is gone.
int sessionOf(int pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // "pid (comm) state ppid pgrp session ...": comm may hold spaces.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 3 ? fields[3].toInt() : -1;
}

} // namespace

class DesktopShellTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void startsOnlyProgramFiles_data();
    void startsOnlyProgramFiles();
    void startProgramPassesArgumentsVerbatim();
    void missingProgramStartsNothing();
    void everyChildIsCollected();
    void programsRunInASessionOfTheirOwn();
    void documentThatNoProgramShowsIsTold_data();
    void documentThatNoProgramShowsIsTold();

private:
    // A space in the folder name catches anything that splits paths.
    QTemporaryDir folder_{QDir::tempPath() + QStringLiteral("/shell test XXXXXX")};
    DocumentOpener opener_;
    QString marker_;
};

void DesktopShellTest::initTestCase()
{
    QVERIFY(folder_.isValid());
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener_, "open");
}

void DesktopShellTest::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void DesktopShellTest::init()
{
    opener_.opened.clear();
    marker_ = folder_.filePath(QStringLiteral("ran %1 %2").arg(QTest::currentTestFunction(), QTest::currentDataTag()));
}

enum class Target { ExecutableScript, ScriptNotExecutable, Folder, Missing };
Q_DECLARE_METATYPE(Target)

void DesktopShellTest::startsOnlyProgramFiles_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<bool>("startsProgram");
    QTest::newRow("executable file") << Target::ExecutableScript << true;
    QTest::newRow("file without execute permission") << Target::ScriptNotExecutable << false;
    QTest::newRow("folder") << Target::Folder << false;
    QTest::newRow("missing file") << Target::Missing << false;
}

void DesktopShellTest::startsOnlyProgramFiles()
{
    QFETCH(Target, target);
    QFETCH(bool, startsProgram);

    const QString path = folder_.filePath(QStringLiteral("target %1").arg(QTest::currentDataTag()));
    switch (target) {
    case Target::ExecutableScript:
        QVERIFY(writeFile(path, argumentLister(marker_), executable));
        break;
    case Target::ScriptNotExecutable:
        QVERIFY(writeFile(path, argumentLister(marker_), readWrite));
        break;
    case Target::Folder:
        QVERIFY(QDir().mkdir(path));
        break;
    case Target::Missing:
        break;
    }

    corvantis::DesktopShell shell;
    shell.startProgramFile(path);

    // Once every started program has ended and been collected, a marker
    // that is not there means that nothing ran.
    QTRY_COMPARE(shell.watchedChildren(), 0);
    QCOMPARE(QFile::exists(marker_), startsProgram);
    if (startsProgram)
        QCOMPARE(readFile(marker_), QByteArray()); // started with no arguments
    // Nothing is ever handed to the desktop as a document on this path.
    QCOMPARE(opener_.opened, QList<QUrl>{});
}

void DesktopShellTest::startProgramPassesArgumentsVerbatim()
{
    const QString program = folder_.filePath(QStringLiteral("list arguments"));
    QVERIFY(writeFile(program, argumentLister(marker_), executable));

    corvantis::DesktopShell shell;
    shell.startProgram(program, {"two words", "$HOME", "a;b", "", "*", "'quoted'", "$(false)"});

    QTRY_VERIFY(QFile::exists(marker_));
    QCOMPARE(readFile(marker_), QByteArray("[two words]\n[$HOME]\n[a;b]\n[]\n[*]\n['quoted']\n[$(false)]\n"));
    QCOMPARE(opener_.opened, QList<QUrl>{});
}

void DesktopShellTest::missingProgramStartsNothing()
{
    // Neither by path nor by a name looked up in PATH; no shell tries it
    // either, so its text never runs as a command line.
    corvantis::DesktopShell shell;
    shell.startProgram(folder_.filePath(QStringLiteral("no such program")), {QStringLiteral("x")});
    shell.startProgram(QStringLiteral("corvantis-no-such-program; touch '%1'").arg(marker_), {});
    shell.startProgram(QString(), {QStringLiteral("x")});
    QCOMPARE(shell.watchedChildren(), 0);
    QCOMPARE(childrenOfThisProcess(), (QMap<int, char>{}));
    QVERIFY(!QFile::exists(marker_));
    QCOMPARE(opener_.opened, QList<QUrl>{});
}

void DesktopShellTest::everyChildIsCollected()
{
    // Programs that end at once and one that is still running when the
    // others end: every one that ended is gone from /proc, not left a
    // zombie, while the running one stays a running child.
    const QString program = folder_.filePath(QStringLiteral("list arguments"));
    QVERIFY(writeFile(program, argumentLister(marker_), executable));
    corvantis::DesktopShell shell;
    QCOMPARE(childrenOfThisProcess(), (QMap<int, char>{}));
    shell.startProgram(QStringLiteral("sleep"), {QStringLiteral("30")});
    QTRY_COMPARE(childrenOfThisProcess().size(), 1);
    const int sleeper = childrenOfThisProcess().firstKey();
    for (int i = 0; i < 3; ++i)
        shell.startProgramFile(program);

    QTRY_VERIFY(QFile::exists(marker_));
    QTRY_COMPARE(shell.watchedChildren(), 1);
    QTRY_COMPARE(childrenOfThisProcess(), (QMap<int, char>{{sleeper, 'S'}}));

    ::kill(sleeper, SIGTERM);
    QTRY_COMPARE(shell.watchedChildren(), 0);
    QTRY_COMPARE(childrenOfThisProcess(), (QMap<int, char>{}));
}

// A started program leads a session of its own: a hang-up or Ctrl+C meant
// for the recorder's session does not reach it.
void DesktopShellTest::programsRunInASessionOfTheirOwn()
{
    corvantis::DesktopShell shell;
    shell.startProgram(QStringLiteral("sleep"), {QStringLiteral("30")});
    QTRY_COMPARE(childrenOfThisProcess().size(), 1);
    const int child = childrenOfThisProcess().firstKey();
    const int session = sessionOf(child);
    ::kill(child, SIGTERM);
    QTRY_COMPARE(shell.watchedChildren(), 0);
    QVERIFY(session != ::getsid(0));
    QCOMPARE(session, child);
}

void DesktopShellTest::documentThatNoProgramShowsIsTold_data()
{
    QTest::addColumn<QString>("opener"); // the desktop's opener: how it ends, or "none" for no opener at all
    QTest::addColumn<bool>("told");
    QTest::newRow("a program shows it") << "exit 0" << false;
    QTest::newRow("no program for the type") << "exit 3" << true;
    QTest::newRow("the program found failed") << "exit 4" << true;
    QTest::newRow("killed") << "kill -KILL $$" << true;
    QTest::newRow("no opener installed") << "none" << true;
}

void DesktopShellTest::documentThatNoProgramShowsIsTold()
{
    QFETCH(QString, opener);
    // The opener is looked up in PATH: a folder that holds only ours.
    const QString bin = folder_.filePath(QStringLiteral("bin %1").arg(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(bin));
    if (opener != QLatin1String("none")) {
        QByteArray script = argumentLister(marker_);
        script.append(opener.toUtf8()).append('\n');
        QVERIFY(writeFile(bin + QStringLiteral("/xdg-open"), script, executable));
    }
    // Ours comes first; without one, the PATH holds nothing else.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", opener == QLatin1String("none") ? QFile::encodeName(bin) : QFile::encodeName(bin) + ':' + path);
    const auto restore = qScopeGuard([&] { qputenv("PATH", path); });

    const QString page = folder_.filePath(QStringLiteral("help page.html"));
    QVERIFY(writeFile(page, "<html></html>", readWrite));
    corvantis::DesktopShell shell;
    int notices = 0;
    shell.openDocumentOrTell(page, [&notices] { ++notices; });
    qputenv("PATH", path);
    if (opener != QLatin1String("none")) {
        QTRY_VERIFY(QFile::exists(marker_));
        QCOMPARE(readFile(marker_), QByteArray("[").append(QFile::encodeName(page)).append("]\n"));
    }
    QTRY_COMPARE(shell.watchedChildren(), 0);
    QFETCH(bool, told);
    QTRY_COMPARE(notices, told ? 1 : 0);
    // Told once at most.
    QTest::qWait(50);
    QCOMPARE(notices, told ? 1 : 0);
}

QTEST_MAIN(DesktopShellTest)
#include "tst_desktopshell.moc"
