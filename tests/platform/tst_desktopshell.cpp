// The desktop shell: programs start detached with exactly their arguments,
// everything else goes to the desktop's document opener.

#include "TestFiles.h"
#include "platform/DesktopShell.h"

#include <QDesktopServices>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

using corvantis::test::readFile;
using corvantis::test::writeFile;

namespace {

// Stands in for the desktop's document opener through Qt's own hook.
class DocumentOpener : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

constexpr QFileDevice::Permissions readWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions executable = readWrite | QFileDevice::ExeOwner;

// A script that lists its arguments, one per line in brackets, into
// marker; written aside and renamed so the file appears complete.
QByteArray argumentLister(const QString& marker)
{
    return QByteArray("#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '")
        .append(QFile::encodeName(marker))
        .append(".part' && mv '")
        .append(QFile::encodeName(marker))
        .append(".part' '")
        .append(QFile::encodeName(marker))
        .append("'\n");
}

} // namespace

class DesktopShellTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void openChoosesProgramOrDocument_data();
    void openChoosesProgramOrDocument();
    void startProgramPassesArgumentsVerbatim();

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
    marker_ = folder_.filePath(QStringLiteral("ran %1").arg(QTest::currentDataTag()));
}

enum class Target { ExecutableScript, ScriptNotExecutable, Folder, Missing };
Q_DECLARE_METATYPE(Target)

void DesktopShellTest::openChoosesProgramOrDocument_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<bool>("startsProgram");
    QTest::newRow("executable file") << Target::ExecutableScript << true;
    QTest::newRow("file without execute permission") << Target::ScriptNotExecutable << false;
    QTest::newRow("folder") << Target::Folder << false;
    QTest::newRow("missing file") << Target::Missing << false;
}

void DesktopShellTest::openChoosesProgramOrDocument()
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
    shell.open(path);

    if (startsProgram) {
        QTRY_VERIFY(QFile::exists(marker_));
        QCOMPARE(readFile(marker_), QByteArray()); // started with no arguments
        QCOMPARE(opener_.opened, QList<QUrl>{});
    } else {
        QCOMPARE(opener_.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    }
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

QTEST_MAIN(DesktopShellTest)
#include "tst_desktopshell.moc"
