// The recorder's side and the helper's side together: a window of class
// TFormCorvantis with the real marker windows and click options, the real
// helper programs started through the options, and xdotool clicks.

#include "FixtureWindow.h"
#include "LoggedProcess.h"
#include "XdotoolClick.h"
#include "app/CommandDefinitions.h"
#include "command/CommandTable.h"
#include "common/WindowProtocol.h"
#include "cooperation/ClickHelperOptions.h"
#include "cooperation/MarkerWindow.h"
#include "platform/Shell.h"
#include "platform/WindowMessageFilter.h"
#include "platform/X11WindowServices.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <memory>
#include <vector>

using namespace corvantis;

namespace {

// Starts each helper program it is asked to open, with --verbose, so that
// the test can follow its state; the programs are killed at the end if they
// still run.
class VerboseHelperShell : public Shell {
public:
    void startProgramFile(const QString& target) override
    {
        helpers.push_back(std::make_unique<LoggedProcess>());
        helpers.back()->start(target, {QStringLiteral("--verbose")});
    }
    void openDocument(const QString&) override {}
    void startProgram(const QString&, const QStringList&) override {}

    // The start that serves (the others end at once).
    LoggedProcess* serving() const
    {
        for (const auto& helper : helpers) {
            if (helper->has(QStringLiteral("ready")))
                return helper.get();
        }
        return nullptr;
    }

    std::vector<std::unique_ptr<LoggedProcess>> helpers;
};

// The recorder's main window: logs the mouse buttons pressed on it.
class RecorderWindow : public QWidget {
public:
    QList<int> presses;

protected:
    void mousePressEvent(QMouseEvent* event) override { presses << int(event->button()); }
};

void click(xcb_window_t window, int button)
{
    corvantis::test::clickWithXdotool(window, button, QPoint(30, 30));
}

} // namespace

class ClickCooperationTest : public QObject {
    Q_OBJECT

private slots:
    void middleButtonInAnyProgram();
};

void ClickCooperationTest::middleButtonInAnyProgram()
{
    auto windows = X11WindowServices::forApplication();
    QVERIFY(windows);

    auto recorder = std::make_unique<RecorderWindow>();
    // Apart from the other program's window, whatever the window manager's
    // placement (KWin puts each new window in the middle).
    recorder->setGeometry(100, 100, 200, 120);
    windows->setWindowClass(static_cast<WindowId>(recorder->winId()), protocol::kInstanceName,
                            protocol::kMainWindowClass);
    recorder->show();
    QVERIFY(QTest::qWaitForWindowExposed(recorder.get()));
    int recordSays = 0;
    WindowMessageFilter messages(X11WindowServices::applicationConnection(), static_cast<WindowId>(recorder->winId()));
    messages.setHandler(protocol::kRecordSayMessage, [&recordSays](const WindowMessage&) { ++recordSays; });
    qApp->installNativeEventFilter(&messages);

    MarkerWindow middleMarker(MarkerWindow::middleClassName(), MarkerWindow::middleCaption(), *windows);
    MarkerWindow rightMarker(MarkerWindow::rightClassName(), MarkerWindow::rightCaption(), *windows);
    CommandTable table;
    const Commands commands = defineCommands(table);
    VerboseHelperShell shell;
    ClickHelperOptions options(commands,
                               {QStringLiteral(CORVANTIS_BIN_DIR "/MiddleClickForCorvantis"),
                                QStringLiteral(CORVANTIS_BIN_DIR "/RightClickForCorvantis")},
                               shell, &middleMarker, &rightMarker, [] {});
    options.startTimer().stop();
    FixtureWindow other;
    other.open(QStringLiteral("CorvantisClickTarget"), {QStringLiteral("--at"), QStringLiteral("600,400")});
    QVERIFY(other.id() != 0);

    // Ticking the option shows the marker and starts the helper, which
    // grabs the middle button.
    QVERIFY(commands.middleButtonOption.execute());
    QVERIFY(middleMarker.isVisible());
    QCOMPARE(shell.helpers.size(), std::size_t(1));
    QTRY_VERIFY_WITH_TIMEOUT(shell.serving() && shell.serving()->has(QStringLiteral("grab on")), 20000);
    LoggedProcess& helper = *shell.serving();

    // A middle click on another program runs the record/say toggle; one on
    // the recorder reaches the recorder.
    click(other.id(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(recordSays, 1, 20000);
    click(static_cast<xcb_window_t>(recorder->winId()), 2);
    QTRY_COMPARE_WITH_TIMEOUT(recorder->presses, QList<int>{int(Qt::MiddleButton)}, 20000);
    click(other.id(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(recordSays, 2, 20000);
    QCOMPARE(other.log(), QStringList());

    // A refresh starts the helper again; the running one keeps serving.
    options.refresh();
    QCOMPARE(shell.helpers.size(), std::size_t(2));
    QTRY_VERIFY_WITH_TIMEOUT(shell.helpers.back()->process.state() == QProcess::NotRunning, 20000);
    QCOMPARE(shell.helpers.back()->lines, QStringList{QStringLiteral("already running")});

    // Unticking hides the marker: the helper lets the button go.
    QVERIFY(commands.middleButtonOption.execute());
    QTRY_VERIFY_WITH_TIMEOUT(helper.has(QStringLiteral("grab off")), 20000);
    click(other.id(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(other.log(), (QStringList{"press 2", "release 2"}), 20000);

    // The recorder's window goes: the helper ends by itself.
    qApp->removeNativeEventFilter(&messages);
    recorder.reset();
    QTRY_COMPARE_WITH_TIMEOUT(helper.process.state(), QProcess::NotRunning, 20000);
    QCOMPARE(helper.process.exitCode(), 0);
    QCOMPARE(recordSays, 2);
}

QTEST_MAIN(ClickCooperationTest)
#include "tst_clickcooperation.moc"
