// Window messages from another program to a window of ours: the
// corvantis-message tool posts them, WindowMessageFilter receives them.

#include "XProbe.h"
#include "platform/WindowMessageFilter.h"
#include "platform/X11WindowServices.h"

#include <QCloseEvent>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <memory>

using corvantis::WindowMessage;

namespace QTest {
// QCOMPARE prints WindowMessage values through this on a mismatch, with every field in
// hexadecimal: {1024, 0xDEADBEEF, 7} shows as "{number 400, wParam deadbeef, lParam 7}". QTest
// frees the returned string with delete[], hence the qstrdup copy.
template <> char* toString(const WindowMessage& message)
{
    return qstrdup(QByteArray("{number ")
                       .append(QByteArray::number(message.number, 16))
                       .append(", wParam ")
                       .append(QByteArray::number(message.wParam, 16))
                       .append(", lParam ")
                       .append(QByteArray::number(message.lParam, 16))
                       .append('}')
                       .constData());
}
} // namespace QTest

namespace {

// The only number given a handler in initTestCase; a message with any other number, such as
// registeredNumber + 1, is never appended to received_.
constexpr std::uint32_t registeredNumber = 1024;

// The window other programs address; counts the window manager's requests
// to close it and refuses them, so it stays up for the whole suite.
class TargetWindow : public QWidget {
public:
    // Cumulative over the whole suite, so a case compares it with the value it read before acting
    // rather than with zero.
    int closeRequests = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++closeRequests;
        // Ignoring the event keeps target_ open; every later case that looks the window up by
        // className_ depends on it still being there.
        event->ignore();
    }
};

// The defaults stand when the tool did not finish: exit code -1 matches none of the 0, 1 or 2 the
// cases expect, so a hang or crash fails them.
struct ToolRun {
    int exitCode = -1;
    QByteArray standardError;
};

// An empty display leaves the tool the test's own environment; any other value replaces only
// DISPLAY, as the ":4095" case does to leave the tool without a server.
ToolRun runTool(const QStringList& arguments, const QString& display = {})
{
    QProcess tool;
    if (!display.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        tool.setProcessEnvironment(environment);
    }
    tool.start(QStringLiteral(CORVANTIS_BIN_DIR "/corvantis-message"), arguments);
    // Past 30 seconds or after a crash the result is the default ToolRun, with its standard error
    // left empty.
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit)
        return {};
    return {tool.exitCode(), tool.readAllStandardError()};
}

} // namespace

// Needed for the WindowMessage column in toolDeliversMessage_data and for QFETCH to read it back.
Q_DECLARE_METATYPE(WindowMessage)

class WindowMessagesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void toolDeliversMessage_data();
    void toolDeliversMessage();
    void strayMessagesAreIgnored();
    void otherClientMessagesPassOn();
    void toolReportsFailures_data();
    void toolReportsFailures();
    void sendersLinkNoQt_data();
    void sendersLinkNoQt();
    void toolStartsProgramOnlyWhenNoWindowTakesTheMessage_data();
    void toolStartsProgramOnlyWhenNoWindowTakesTheMessage();

private:
    // The process id keeps this class apart from that of any other run of the suite on the same
    // display, so the tool can only find target_.
    const QString className_ = QStringLiteral("CorvantisMessageTest%1").arg(QCoreApplication::applicationPid());
    std::unique_ptr<TargetWindow> target_;
    std::unique_ptr<QWidget> other_;
    std::unique_ptr<corvantis::WindowMessageFilter> filter_;
    // Filled by the filter's handler and emptied by init before each case, so its size counts only
    // the current case's messages.
    QList<WindowMessage> received_;
};

void WindowMessagesTest::initTestCase()
{
    auto services = corvantis::X11WindowServices::forApplication();
    QVERIFY2(services, "the suite needs the xcb platform");

    target_ = std::make_unique<TargetWindow>();
    target_->setWindowTitle(QStringLiteral("message target"));
    target_->resize(200, 100);
    target_->show();
    QVERIFY(QTest::qWaitForWindowExposed(target_.get()));
    // Set after the window is exposed; from here on the tool can find target_ by className_.
    services->setWindowClass(target_->winId(), "corvantis", className_.toLatin1());

    // A second window of ours that never listens.
    other_ = std::make_unique<QWidget>();
    // winId() creates a native X window without showing it, giving strayMessagesAreIgnored a real
    // window of ours that the filter was not made for.
    other_->winId();

    // The filter is tied to target_'s window id; strayMessagesAreIgnored expects a message to
    // another window of ours to be dropped.
    filter_ = std::make_unique<corvantis::WindowMessageFilter>(corvantis::X11WindowServices::applicationConnection(),
                                                               target_->winId());
    filter_->setHandler(registeredNumber, [this](const WindowMessage& message) { received_.append(message); });
    // Installed on the application, it sees every native event, so otherClientMessagesPassOn
    // checks that it does not swallow events it has no use for.
    qApp->installNativeEventFilter(filter_.get());
}

void WindowMessagesTest::init()
{
    // Runs before every case and every data row; the QTRY_COMPARE on size 1 would otherwise count
    // an earlier row's message.
    received_.clear();
}

void WindowMessagesTest::cleanupTestCase()
{
    // filter_ is still null if initTestCase stopped before creating it.
    if (filter_)
        qApp->removeNativeEventFilter(filter_.get());
}

void WindowMessagesTest::toolDeliversMessage_data()
{
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<WindowMessage>("expected");

    // The number in decimal, wParam in hexadecimal and lParam in decimal, all in one call.
    QTest::newRow("hexadecimal and decimal")
        << QStringList{"1024", "0xDEADBEEF", "7"} << WindowMessage{1024, 0xDEADBEEF, 7};
    // "0x400" is 1024 in hexadecimal; wParam and lParam that are left out arrive as 0.
    QTest::newRow("parameters left out") << QStringList{"0x400"} << WindowMessage{1024, 0, 0};
    // A leading zero does not mean octal: "00012" is twelve.
    QTest::newRow("lParam left out") << QStringList{"1024", "00012"} << WindowMessage{1024, 12, 0};
    // The upper-case "0X" prefix is accepted too; 4294967295 is 2^32 - 1, the largest 32-bit
    // value.
    QTest::newRow("largest values") << QStringList{"1024", "4294967295", "0XFFFFFFFF"}
                                    << WindowMessage{1024, 0xFFFFFFFF, 0xFFFFFFFF};
    // Negative values wrap to 32 bits in two's complement: -1 becomes 0xFFFFFFFF and -2147483648,
    // the lowest accepted, becomes 0x80000000.
    QTest::newRow("negative parameters") << QStringList{"1024", "-1", "-2147483648"}
                                         << WindowMessage{1024, 0xFFFFFFFF, 0x80000000};
    // A sign may come before a hexadecimal prefix: -0x10 is -16, which wraps to 0xFFFFFFF0.
    QTest::newRow("negative hexadecimal") << QStringList{"1024", "-0x10", "-0"} << WindowMessage{1024, 0xFFFFFFF0, 0};
}

void WindowMessagesTest::toolDeliversMessage()
{
    QFETCH(QStringList, parameters);
    QFETCH(WindowMessage, expected);

    const ToolRun run = runTool(QStringList{className_} + parameters);
    // Standard error is compared first so that, on failure, the tool's own complaint is what gets
    // printed.
    QCOMPARE(run.standardError, QByteArray());
    QCOMPARE(run.exitCode, 0);
    // The message reaches the filter through the event loop, some time after the tool has exited.
    QTRY_COMPARE(received_.size(), 1);
    QCOMPARE(received_.front(), expected);
}

void WindowMessagesTest::strayMessagesAreIgnored()
{
    XProbe probe;
    QVERIFY(probe.isConnected());
    const xcb_atom_t messageAtom = probe.atom("CORVANTIS_WINDOW_MESSAGE");
    const xcb_window_t target = target_->winId();

    // The right atom, window and number, but in 8-bit and 16-bit formats; only format 32 is
    // expected to count.
    probe.sendClientMessage(target, messageAtom, 8, {registeredNumber, 1, 1});
    probe.sendClientMessage(target, messageAtom, 16, {registeredNumber, 2, 2});
    // A client message of another type is left alone even when it carries the registered number.
    probe.sendClientMessage(target, probe.atom("CORVANTIS_SOMETHING_ELSE"), 32, {registeredNumber, 3, 3});
    // The message atom sent to a window the filter was not made for.
    probe.sendClientMessage(other_->winId(), messageAtom, 32, {registeredNumber, 4, 4});
    // Right type, window and format, but a number with no handler.
    probe.sendClientMessage(target, messageAtom, 32, {registeredNumber + 1, 5, 5});
    // Events from one client arrive in order: once this one is in, every
    // message before it has been seen.
    const WindowMessage last{registeredNumber, 6, 6};
    probe.sendClientMessage(target, messageAtom, 32, {last.number, last.wParam, last.lParam});

    QTRY_VERIFY(!received_.isEmpty());
    // Only the last message got through, so none of the five before it reached the handler.
    QCOMPARE(received_, QList<WindowMessage>{last});
}

void WindowMessagesTest::otherClientMessagesPassOn()
{
    // The window manager's close request is a client message too; the
    // toolkit must still get it.
    XProbe probe;
    QVERIFY(probe.isConnected());
    const int before = target_->closeRequests;
    // The ICCCM layout of a delete request: WM_DELETE_WINDOW in the first word and a timestamp in
    // the second; Qt turns it into a closeEvent.
    probe.sendClientMessage(target_->winId(), probe.atom("WM_PROTOCOLS"), 32,
                            {probe.atom("WM_DELETE_WINDOW"), XCB_CURRENT_TIME, 0});
    // The count rises only if the filter let the event go on to Qt.
    QTRY_COMPARE(target_->closeRequests, before + 1);
}

void WindowMessagesTest::toolReportsFailures_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("display");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("message");

    const QString missingClass = QStringLiteral("CorvantisNobody%1").arg(QCoreApplication::applicationPid());
    QTest::newRow("no window of the class")
        << QStringList{missingClass, "1024"} << QString() << 1
        << QByteArray("no window of class ").append(missingClass.toLatin1()).append('\n');
    // The class lookup is case-sensitive: the upper-case form of an existing class finds nothing.
    QTest::newRow("class differs in case")
        << QStringList{className_.toUpper(), "1024"} << QString() << 1
        << QByteArray("no window of class ").append(className_.toUpper().toLatin1()).append('\n');
    // No X server is expected on display :4095; the line need only name the display.
    QTest::newRow("no X display") << QStringList{className_, "1024"} << QStringLiteral(":4095") << 1
                                  << QByteArray(":4095");
    const QString missingProgram =
        QStringLiteral("corvantis-no-such-program%1").arg(QCoreApplication::applicationPid());
    // The missing class makes the tool fall back on --start, and starting fails; only the
    // message's beginning is fixed, so the cause after ": " may be anything.
    QTest::newRow("program to start not found")
        << QStringList{"--start", missingProgram, missingClass, "1024"} << QString() << 1
        << QByteArray("corvantis-message: cannot start ").append(missingProgram.toLatin1()).append(": ");

    // The class is the fixture's: a tool that let a bad argument through
    // would post and exit 0.
    const QByteArray usage("usage: corvantis-message [--start PROGRAM] CLASS NUMBER [WPARAM [LPARAM]]");
    const QString c = className_;
    QTest::newRow("no arguments") << QStringList{} << QString() << 2 << usage;
    QTest::newRow("start without a program") << QStringList{"--start"} << QString() << 2 << usage;
    // --start must be followed by a program name that is not empty.
    QTest::newRow("start with an empty program") << QStringList{"--start", "", c, "1024"} << QString() << 2 << usage;
    QTest::newRow("start without a class") << QStringList{"--start", "true", "1024"} << QString() << 2 << usage;
    // --start is taken only before the class.
    QTest::newRow("start after the class") << QStringList{c, "1024", "--start", "true"} << QString() << 2 << usage;
    QTest::newRow("class only") << QStringList{c} << QString() << 2 << usage;
    QTest::newRow("too many") << QStringList{c, "1024", "1", "2", "3"} << QString() << 2 << usage;
    QTest::newRow("empty class") << QStringList{"", "1024"} << QString() << 2 << usage;
    QTest::newRow("number not numeric") << QStringList{c, "ten"} << QString() << 2 << usage;
    QTest::newRow("number empty") << QStringList{c, ""} << QString() << 2 << usage;
    // Unlike wParam and lParam, the number may not be negative.
    QTest::newRow("number negative") << QStringList{c, "-1024"} << QString() << 2 << usage;
    QTest::newRow("number with plus") << QStringList{c, "+1024"} << QString() << 2 << usage;
    // 2^32, one above the largest 32-bit value.
    QTest::newRow("number above 32 bits") << QStringList{c, "4294967296"} << QString() << 2 << usage;
    QTest::newRow("number far above 64 bits") << QStringList{c, "1234567890123456789012345"} << QString() << 2 << usage;
    QTest::newRow("hexadecimal without digits") << QStringList{c, "0x"} << QString() << 2 << usage;
    QTest::newRow("wParam trailing text") << QStringList{c, "1024", "7x"} << QString() << 2 << usage;
    // Leading white space is refused rather than skipped.
    QTest::newRow("wParam leading space") << QStringList{c, "1024", " 7"} << QString() << 2 << usage;
    QTest::newRow("wParam hexadecimal above 32 bits")
        << QStringList{c, "1024", "0x100000000"} << QString() << 2 << usage;
    // One below -2^31, the lowest value a parameter may take.
    QTest::newRow("lParam below -2^31") << QStringList{c, "1024", "0", "-2147483649"} << QString() << 2 << usage;
    QTest::newRow("lParam double sign") << QStringList{c, "1024", "0", "--1"} << QString() << 2 << usage;
    // A sign is allowed only before the "0x" prefix, never after it.
    QTest::newRow("lParam sign after prefix") << QStringList{c, "1024", "0", "0x-1"} << QString() << 2 << usage;
}

void WindowMessagesTest::toolReportsFailures()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, display);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, message);

    const ToolRun run = runTool(arguments, display);
    QCOMPARE(run.exitCode, exitCode);
    // Exit 1 is a failure at run time and must be one line ending in a newline; exit 2 is a usage
    // error, and the usage text may appear anywhere in standard error.
    if (exitCode == 1) {
        // One line, naming what was missing.
        QCOMPARE(run.standardError.count('\n'), 1);
        QVERIFY2(run.standardError.endsWith('\n') && run.standardError.contains(message),
                 run.standardError.constData());
    } else {
        QVERIFY2(run.standardError.contains(message), run.standardError.constData());
    }
}

// The programs that post window messages for desktop shortcuts and mouse
// buttons start often and must start fast: none of them loads the Qt
// libraries (what the dynamic section asks the loader for).
void WindowMessagesTest::sendersLinkNoQt_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("corvantis-message") << QStringLiteral("corvantis-message");
    QTest::newRow("MiddleClickForCorvantis") << QStringLiteral("MiddleClickForCorvantis");
    QTest::newRow("RightClickForCorvantis") << QStringLiteral("RightClickForCorvantis");
}

void WindowMessagesTest::sendersLinkNoQt()
{
    QFETCH(QString, program);
    QProcess readelf;
    // readelf prints each library the loader must load as a "(NEEDED)" line ending in "[name]".
    readelf.start(QStringLiteral("readelf"),
                  {QStringLiteral("--dynamic"), QStringLiteral(CORVANTIS_BIN_DIR "/") + program});
    QVERIFY(readelf.waitForFinished(20000));
    QCOMPARE(readelf.exitCode(), 0);
    QStringList needed;
    for (const QByteArray& line : readelf.readAllStandardOutput().split('\n')) {
        if (line.contains("(NEEDED)"))
            needed << QString::fromLatin1(line.mid(line.indexOf('[') + 1).chopped(1));
    }
    // Finding libxcb shows the parsing worked, so an empty list cannot pass the Qt check by
    // accident.
    QVERIFY2(needed.contains(QStringLiteral("libxcb.so.1")), qPrintable(needed.join(u' ')));
    // Any needed library whose name contains "libQt" fails the case.
    QCOMPARE(needed.filter(QStringLiteral("libQt")), QStringList());
}

// With --start, the program runs in the tool's place when no window of the
// class takes the message, and only then.
void WindowMessagesTest::toolStartsProgramOnlyWhenNoWindowTakesTheMessage_data()
{
    QTest::addColumn<bool>("windowOfTheClass");
    QTest::newRow("a window of the class") << true;
    QTest::newRow("no window of the class") << false;
}

void WindowMessagesTest::toolStartsProgramOnlyWhenNoWindowTakesTheMessage()
{
    QFETCH(bool, windowOfTheClass);

    // A program found on the PATH, as a menu entry's is: it notes how many
    // arguments it got and ends with a status of its own.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString programName = QStringLiteral("corvantis-test-starter");
    const QString program = folder.path() + QLatin1Char('/') + programName;
    // The script writes to "$0.ran"; run through a PATH lookup, $0 is the full path, so the note
    // lands next to the program.
    const QString note = program + QStringLiteral(".ran");
    QFile script(program);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // Writes its argument count to the note and exits with 7, a status the tool itself never uses.
    script.write("#!/bin/sh\necho \"$#\" > \"$0.ran\"\nexit 7\n");
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Put first on PATH so the tool finds this program by its bare name.
    environment.insert(QStringLiteral("PATH"),
                       folder.path() + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    const QString className =
        windowOfTheClass ? className_ : QStringLiteral("CorvantisNobody%1").arg(QCoreApplication::applicationPid());
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(CORVANTIS_BIN_DIR "/corvantis-message"),
               {QStringLiteral("--start"), programName, className, QStringLiteral("1024"), QStringLiteral("5"),
                QStringLiteral("6")});
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    // Neither delivering nor starting should print anything.
    QCOMPARE(tool.readAllStandardError(), QByteArray());

    if (windowOfTheClass) {
        QCOMPARE(tool.exitCode(), 0);
        QTRY_COMPARE(received_.size(), 1);
        QCOMPARE(received_.front(), (WindowMessage{1024, 5, 6}));
        // A delivered message means the program was never started, so no note exists.
        QVERIFY(!QFileInfo::exists(note));
    } else {
        // The program's own status: it ran in the tool's place, without
        // the tool's arguments.
        QCOMPARE(tool.exitCode(), 7);
        QFile ran(note);
        QVERIFY(ran.open(QIODevice::ReadOnly));
        // "0" arguments: the program got none of the class, number or parameters.
        QCOMPARE(ran.readAll(), QByteArray("0\n"));
    }
}

QTEST_MAIN(WindowMessagesTest)
#include "tst_windowmessages.moc"
