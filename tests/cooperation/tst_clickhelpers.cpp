// The click helper programs against the real X server and window manager:
// fixture windows stand in for the recorder's main window, its marker
// window and another program's window; xdotool clicks as a user would.

#include "FixtureWindow.h"
#include "LoggedProcess.h"
#include "XdotoolClick.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <memory>
#include <vector>

namespace {

const QString recordSay = QStringLiteral("message 1024 0 0");

QString helperPath(const QString& name)
{
    return QStringLiteral(CORVANTIS_BIN_DIR "/") + name;
}

// Clicks a mouse button inside a window, as a real click does.
void click(xcb_window_t window, int button)
{
    corvantis::test::clickWithXdotool(window, button, QPoint(40, 30));
}

void click(const FixtureWindow& window, int button)
{
    click(window.id(), button);
}

// Posts a window message from outside, as a sentinel: once it has arrived,
// everything a helper would have posted before has arrived too.
void postSentinel(std::uint32_t wParam)
{
    QProcess tool;
    tool.start(QStringLiteral(CORVANTIS_BIN_DIR "/corvantis-message"),
               {QStringLiteral("TFormCorvantis"), QStringLiteral("1024"), QString::number(wParam)});
    QVERIFY(tool.waitForFinished(20000));
    QCOMPARE(tool.exitCode(), 0);
}

void startHelper(LoggedProcess& helper, const QString& program)
{
    helper.start(helperPath(program), {QStringLiteral("--verbose")});
}

} // namespace

class ClickHelpersTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void helpers_data();
    void followsTheMarker_data();
    void followsTheMarker();
    void oneInstancePerDisplay_data() { helpers_data(); }
    void oneInstancePerDisplay();
    void endsWhenTheRecorderWindowIsGone();
    void reportsMissingDisplay_data() { helpers_data(); }
    void reportsMissingDisplay();

private:
    std::unique_ptr<FixtureWindow> recorder_;
    std::unique_ptr<FixtureWindow> target_;
};

void ClickHelpersTest::init()
{
    recorder_ = std::make_unique<FixtureWindow>();
    // Apart, whatever the window manager's placement (KWin puts each new
    // window in the middle): a click on one must not land on another.
    recorder_->open(QStringLiteral("TFormCorvantis"),
                    {QStringLiteral("--popup"), QStringLiteral("--at"), QStringLiteral("100,100")});
    QVERIFY(recorder_->id() != 0);
    QTRY_VERIFY_WITH_TIMEOUT(recorder_->popupId() != 0, 20000);
    target_ = std::make_unique<FixtureWindow>();
    target_->open(QStringLiteral("CorvantisClickTarget"), {QStringLiteral("--at"), QStringLiteral("400,100")});
    QVERIFY(target_->id() != 0);
}

void ClickHelpersTest::cleanup()
{
    target_.reset();
    recorder_.reset();
}

void ClickHelpersTest::helpers_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("markerClass");

    QTest::newRow("middle") << "MiddleClickForCorvantis" << 2 << "TFormCorvantisAutohotkey";
    QTest::newRow("right") << "RightClickForCorvantis" << 3 << "TFormCorvantisAutohotkeyR";
}

void ClickHelpersTest::followsTheMarker_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("markerClass");
    QTest::addColumn<QStringList>("markerOptions");

    // The recorder's markers are out of the window manager's hands; a
    // managed marker is reparented into a frame and works as well.
    const QStringList unmanaged{QStringLiteral("--override-redirect")};
    QTest::newRow("middle") << "MiddleClickForCorvantis" << 2 << "TFormCorvantisAutohotkey" << unmanaged;
    QTest::newRow("right") << "RightClickForCorvantis" << 3 << "TFormCorvantisAutohotkeyR" << unmanaged;
    QTest::newRow("middle, managed marker")
        << "MiddleClickForCorvantis" << 2 << "TFormCorvantisAutohotkey" << QStringList{};
}

void ClickHelpersTest::followsTheMarker()
{
    QFETCH(QString, program);
    QFETCH(int, button);
    QFETCH(QString, markerClass);
    QFETCH(QStringList, markerOptions);
    const QString press = QStringLiteral("press %1").arg(button);
    const QString release = QStringLiteral("release %1").arg(button);

    FixtureWindow marker;
    marker.open(markerClass,
                QStringList{QStringLiteral("--unmapped"), QStringLiteral("--at"), QStringLiteral("700,400")}
                    + markerOptions);
    QVERIFY(marker.id() != 0);
    LoggedProcess helper;
    startHelper(helper, program);
    QTRY_VERIFY_WITH_TIMEOUT(helper.has(QStringLiteral("ready")), 20000);
    QVERIFY(!helper.has(QStringLiteral("grab on")));

    // Marker shown: a click elsewhere becomes the record/say message and
    // the window under the pointer sees nothing of it. The left click that
    // follows is not grabbed; once it is in, the grabbed one would have
    // been in before it.
    marker.send("map");
    QTRY_VERIFY_WITH_TIMEOUT(helper.has(QStringLiteral("grab on")), 20000);
    click(*target_, button);
    click(*target_, 1);
    QTRY_VERIFY_WITH_TIMEOUT(target_->has(QStringLiteral("press 1")), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(recorder_->log(), QStringList{recordSay}, 20000);
    QCOMPARE(target_->log().filter(QRegularExpression(QStringLiteral("^(press|release) %1$").arg(button))),
             QStringList());

    // A click on the recorder's own window, and on a menu of the
    // recorder's, reaches it, and only the next click elsewhere posts a
    // message: messages and presses reach the recorder's windows in the
    // order they happened.
    click(*recorder_, button);
    click(recorder_->popupId(), button);
    click(*target_, button);
    QTRY_COMPARE_WITH_TIMEOUT(recorder_->log().size(), 6, 20000);
    QCOMPARE(recorder_->log(),
             (QStringList{recordSay, press, release, "popup " + press, "popup " + release, recordSay}));

    // Marker hidden: nothing is grabbed, the click reaches the window.
    marker.send("unmap");
    QTRY_VERIFY_WITH_TIMEOUT(helper.has(QStringLiteral("grab off")), 20000);
    const qsizetype targetLines = target_->log().size();
    click(*target_, button);
    QTRY_VERIFY_WITH_TIMEOUT(target_->log().mid(targetLines).contains(release), 20000);
    QCOMPARE(target_->log().mid(targetLines), (QStringList{press, release}));
    postSentinel(7);
    QTRY_VERIFY_WITH_TIMEOUT(recorder_->has(QStringLiteral("message 1024 7 0")), 20000);
    QCOMPARE(recorder_->log().count(recordSay), 2);

    // Marker shown again, then destroyed: the grab follows both.
    marker.send("map");
    QTRY_COMPARE_WITH_TIMEOUT(helper.count(QStringLiteral("grab on")), 2, 20000);
    marker.send("quit");
    QTRY_COMPARE_WITH_TIMEOUT(helper.count(QStringLiteral("grab off")), 2, 20000);
    QVERIFY(helper.process.state() == QProcess::Running);
}

void ClickHelpersTest::oneInstancePerDisplay()
{
    QFETCH(QString, program);

    // Five starts at once: exactly one serves, the others end at once.
    std::vector<std::unique_ptr<LoggedProcess>> starts;
    for (int i = 0; i < 5; ++i) {
        starts.push_back(std::make_unique<LoggedProcess>());
        startHelper(*starts.back(), program);
    }
    const auto finished = [&starts] {
        int count = 0;
        for (const auto& start : starts)
            count += start->process.state() == QProcess::NotRunning ? 1 : 0;
        return count;
    };
    QTRY_COMPARE_WITH_TIMEOUT(finished(), 4, 20000);
    int serving = 0;
    for (const auto& start : starts) {
        if (start->process.state() == QProcess::NotRunning) {
            QCOMPARE(start->process.exitStatus(), QProcess::NormalExit);
            QCOMPARE(start->process.exitCode(), 0);
            QCOMPARE(start->lines, QStringList{QStringLiteral("already running")});
        } else {
            ++serving;
            QTRY_VERIFY_WITH_TIMEOUT(start->has(QStringLiteral("ready")), 20000);
        }
    }
    QCOMPARE(serving, 1);

    // A later start while it runs ends at once too.
    LoggedProcess later;
    startHelper(later, program);
    QVERIFY(later.process.waitForFinished(20000));
    QCOMPARE(later.process.exitCode(), 0);
    QCOMPARE(later.lines, QStringList{QStringLiteral("already running")});
}

void ClickHelpersTest::endsWhenTheRecorderWindowIsGone()
{
    FixtureWindow middleMarker;
    middleMarker.open(QStringLiteral("TFormCorvantisAutohotkey"));
    FixtureWindow rightMarker;
    rightMarker.open(QStringLiteral("TFormCorvantisAutohotkeyR"));
    LoggedProcess middle;
    startHelper(middle, QStringLiteral("MiddleClickForCorvantis"));
    LoggedProcess right;
    startHelper(right, QStringLiteral("RightClickForCorvantis"));
    QTRY_VERIFY_WITH_TIMEOUT(middle.has(QStringLiteral("grab on")), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(right.has(QStringLiteral("grab on")), 20000);

    recorder_->send("quit");
    for (LoggedProcess* helper : {&middle, &right}) {
        QTRY_COMPARE_WITH_TIMEOUT(helper->process.state(), QProcess::NotRunning, 20000);
        QCOMPARE(helper->process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(helper->process.exitCode(), 0);
        QCOMPARE(helper->lines.last(), QStringLiteral("ending"));
    }
    // Their grabs went with them, though the markers still show.
    click(*target_, 2);
    click(*target_, 3);
    QTRY_COMPARE_WITH_TIMEOUT(target_->log().size(), 4, 20000);
    QCOMPARE(target_->log(), (QStringList{"press 2", "release 2", "press 3", "release 3"}));

    // Without a recorder window a helper has nothing to do.
    LoggedProcess late;
    startHelper(late, QStringLiteral("MiddleClickForCorvantis"));
    QVERIFY(late.process.waitForFinished(20000));
    QCOMPARE(late.process.exitCode(), 0);
    QCOMPARE(late.lines, QStringList{QStringLiteral("no recorder")});
}

void ClickHelpersTest::reportsMissingDisplay()
{
    QFETCH(QString, program);

    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":65000"));
    helper.setProcessEnvironment(environment);
    helper.start(helperPath(program), {});
    QVERIFY(helper.waitForFinished(20000));
    QCOMPARE(helper.exitCode(), 1);
    const QByteArray error = helper.readAllStandardError();
    QCOMPARE(error, program.toUtf8() + ": cannot open X display \":65000\"\n");
}

QTEST_GUILESS_MAIN(ClickHelpersTest)
#include "tst_clickhelpers.moc"
