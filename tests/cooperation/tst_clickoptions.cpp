// The click options of the recorder: the marker windows as other programs
// see them on the X server, the options offered by the helper files beside
// the program, and the helper starts at each trigger.

#include "DocumentOpener.h"
#include "TestDoubles.h"
#include "XProbe.h"
#include "app/CommandDefinitions.h"
#include "command/CommandTable.h"
#include "cooperation/ClickHelperOptions.h"
#include "cooperation/MarkerWindow.h"
#include "platform/DesktopShell.h"
#include "platform/X11WindowServices.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <xcb/xcb.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace corvantis;

namespace {

// The map state and the place on the root of a window, seen through a
// connection of the test's own.
struct XWindowState {
    int mapState = -1;
    bool overrideRedirect = false;
    QRect rootGeometry;
};

XWindowState stateOf(xcb_window_t window)
{
    XWindowState state;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    auto* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (attributes && geometry) {
        auto* translated =
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, geometry->root, 0, 0), nullptr);
        if (translated)
            state = {attributes->map_state, attributes->override_redirect != 0,
                     QRect(translated->dst_x, translated->dst_y, geometry->width, geometry->height)};
        std::free(translated);
    }
    std::free(attributes);
    std::free(geometry);
    xcb_disconnect(c);
    return state;
}

// The helper starts that the recording shell saw, by program: "M" middle,
// "R" right.
QStringList startsIn(const test::RecordingShell& shell, const ClickHelperPaths& paths)
{
    QStringList starts;
    for (const QString& opened : shell.programFiles)
        starts << (opened == paths.middle ? QStringLiteral("M") : opened == paths.right ? QStringLiteral("R") : opened);
    return starts;
}

// The two helper files in a folder of their own: the options start only
// helpers whose files exist.
struct HelperFiles {
    HelperFiles()
    {
        for (const QString& path : {paths.middle, paths.right}) {
            QFile file(path);
            (void)file.open(QIODevice::WriteOnly);
        }
    }
    QTemporaryDir folder;
    ClickHelperPaths paths{folder.filePath(QStringLiteral("MiddleClickForCorvantis")),
                           folder.filePath(QStringLiteral("RightClickForCorvantis"))};
};

enum class Trigger {
    TickMiddle,
    TickRight,
    Shown,
    Restored,
    WindowActivated,
    ApplicationActivated,
    SwitchBetweenPrograms, // the window and the application activated by one event
    StartTimer
};

// A marker window after a trigger: shown, hidden by the trigger, or left
// alone by it (and so still hidden, as created).
enum class MarkerAfter { Shown, Hidden, Untouched };

// What stands at a helper's path.
enum class HelperFile { Program, Gone, NotExecutable, Folder };

} // namespace

Q_DECLARE_METATYPE(Trigger)
Q_DECLARE_METATYPE(HelperFile)

class ClickOptionsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void markerWindows_data();
    void markerWindows();
    void optionsOfferedByHelperFiles_data();
    void optionsOfferedByHelperFiles();
    void startsAtEachTrigger_data();
    void startsAtEachTrigger();
    void startTimerTicksOnce();
    void markersGoneFirst();
    void missingHelperFileIsLeftAlone_data();
    void missingHelperFileIsLeftAlone();
    void helperStartedAsProgram();

private:
    std::unique_ptr<X11WindowServices> windows_;
};

void ClickOptionsTest::initTestCase()
{
    windows_ = X11WindowServices::forApplication();
    QVERIFY2(windows_, "the suite needs the xcb platform");
}

void ClickOptionsTest::markerWindows_data()
{
    QTest::addColumn<QByteArray>("className");
    QTest::addColumn<QString>("caption");
    QTest::newRow("middle") << MarkerWindow::middleClassName() << "FormCorvantisAutohotkey";
    QTest::newRow("right") << MarkerWindow::rightClassName() << "FormCorvantisAutohotkeyR";
}

void ClickOptionsTest::markerWindows()
{
    QFETCH(QByteArray, className);
    QFETCH(QString, caption);

    XProbe x;
    QVERIFY(x.isConnected());
    MarkerWindow marker(className, caption, *windows_);
    const auto id = static_cast<xcb_window_t>(marker.winId());
    // The server takes requests from each client in turn: once this round
    // trip is answered, every request the window made is done.
    xcb_connection_t* own = X11WindowServices::applicationConnection();
    std::free(xcb_get_input_focus_reply(own, xcb_get_input_focus(own), nullptr));

    QCOMPARE(x.property(id, XCB_ATOM_WM_CLASS).value_or("none"), QByteArray("corvantis") + '\0' + className + '\0');
    QCOMPARE(x.property(id, x.atom("_NET_WM_NAME")).value_or("none"), caption.toUtf8());
    QCOMPARE(marker.objectName(), caption);
    QCOMPARE(stateOf(id).mapState, int(XCB_MAP_STATE_UNMAPPED));

    marker.follow(true);
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(id).mapState, int(XCB_MAP_STATE_VIEWABLE), 20000);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(stateOf(id).rootGeometry, QRect(screen.right(), screen.bottom(), 1, 1));
    // WM_HINTS: the input hint is set and says "no input".
    const auto hints = x.property32(id, "WM_HINTS");
    QVERIFY(hints.size() >= 2);
    QVERIFY(hints[0] & 1);
    QCOMPARE(hints[1], 0u);
    // No window manager takes it on: no frame, no border, no task bar,
    // no place in the topmost band. A manager may still note that it is
    // none of the user's (mutter puts "skip pager" and "skip task bar" on
    // it); any other state would show it.
    QVERIFY(stateOf(id).overrideRedirect);
    QCOMPARE(x.parent(id), x.root());
    const std::vector<xcb_atom_t> hidden{x.atom("_NET_WM_STATE_SKIP_PAGER"), x.atom("_NET_WM_STATE_SKIP_TASKBAR")};
    for (const xcb_atom_t state : x.property32(id, "_NET_WM_STATE"))
        QVERIFY2(std::find(hidden.begin(), hidden.end(), state) != hidden.end(),
                 qPrintable(QStringLiteral("state atom %1 on the marker").arg(state)));
    QVERIFY(x.activeWindow() != id);
    QVERIFY(!marker.isEnabled());
    QVERIFY(!marker.isActiveWindow());

    marker.follow(false);
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(id).mapState, int(XCB_MAP_STATE_UNMAPPED), 20000);
    // Shown again, it is where it was.
    marker.follow(true);
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(id).mapState, int(XCB_MAP_STATE_VIEWABLE), 20000);
    QCOMPARE(stateOf(id).rootGeometry, QRect(screen.right(), screen.bottom(), 1, 1));
}

void ClickOptionsTest::optionsOfferedByHelperFiles_data()
{
    QTest::addColumn<QStringList>("files");
    // Files without execute permission, and folders, by name.
    QTest::addColumn<QStringList>("notExecutable");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<bool>("middleOffered");
    QTest::addColumn<bool>("rightOffered");

    const QStringList none;
    QTest::newRow("none") << none << none << none << false << false;
    QTest::newRow("middle only") << QStringList{"MiddleClickForCorvantis"} << none << none << true << false;
    QTest::newRow("right only") << QStringList{"RightClickForCorvantis"} << none << none << false << true;
    QTest::newRow("both") << QStringList{"MiddleClickForCorvantis", "RightClickForCorvantis"} << none << none << true
                          << true;
    QTest::newRow("old names do not count")
        << QStringList{"MiddleClickForCorvantis.exe", "RightClickForCorvantis.exe"} << none << none << false << false;
    QTest::newRow("a helper that cannot be executed counts as missing")
        << QStringList{"RightClickForCorvantis"} << QStringList{"MiddleClickForCorvantis"} << none << false << true;
    QTest::newRow("a folder of the helper's name counts as missing")
        << QStringList{"MiddleClickForCorvantis"} << none << QStringList{"RightClickForCorvantis"} << true << false;
}

void ClickOptionsTest::optionsOfferedByHelperFiles()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, notExecutable);
    QFETCH(QStringList, folders);
    QFETCH(bool, middleOffered);
    QFETCH(bool, rightOffered);

    QTemporaryDir folder;
    for (const QString& name : files + notExecutable) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QFile::Permissions readWrite = QFile::ReadOwner | QFile::WriteOwner;
        QVERIFY(file.setPermissions(notExecutable.contains(name) ? readWrite : readWrite | QFile::ExeOwner));
    }
    for (const QString& name : folders)
        QVERIFY(QDir(folder.path()).mkdir(name));
    CommandTable table;
    const Commands commands = defineCommands(table);
    ClickHelperOptions::offerOptions(commands, {folder.filePath(QStringLiteral("MiddleClickForCorvantis")),
                                                folder.filePath(QStringLiteral("RightClickForCorvantis"))});
    QCOMPARE(commands.middleButtonOption.isVisible(), middleOffered);
    QCOMPARE(commands.rightButtonOption.isVisible(), rightOffered);
}

void ClickOptionsTest::startsAtEachTrigger_data()
{
    QTest::addColumn<bool>("middleOn");
    QTest::addColumn<bool>("rightOn");
    QTest::addColumn<Trigger>("trigger");
    QTest::addColumn<QStringList>("starts");
    QTest::addColumn<int>("focusCalls");
    // Each marker afterwards.
    QTest::addColumn<MarkerAfter>("middleMarker");
    QTest::addColumn<MarkerAfter>("rightMarker");

    const QStringList none;
    QTest::newRow("tick right, middle on: the right program only")
        << true << false << Trigger::TickRight << QStringList{"R"} << 1 << MarkerAfter::Untouched << MarkerAfter::Shown;
    QTest::newRow("tick middle, right on: middle then right")
        << false << true << Trigger::TickMiddle << QStringList{"M", "R"} << 1 << MarkerAfter::Shown
        << MarkerAfter::Untouched;
    QTest::newRow("untick middle: nothing started, marker hidden")
        << true << false << Trigger::TickMiddle << none << 1 << MarkerAfter::Hidden << MarkerAfter::Untouched;
    QTest::newRow("untick right, middle on: nothing started")
        << true << true << Trigger::TickRight << none << 1 << MarkerAfter::Untouched << MarkerAfter::Hidden;
    QTest::newRow("shown, both on") << true << true << Trigger::Shown << QStringList{"M", "R"} << 1
                                    << MarkerAfter::Shown << MarkerAfter::Untouched;
    QTest::newRow("restored, right on") << false << true << Trigger::Restored << QStringList{"R"} << 1
                                        << MarkerAfter::Hidden << MarkerAfter::Untouched;
    QTest::newRow("window activated, both on: each once")
        << true << true << Trigger::WindowActivated << QStringList{"M", "R"} << 1 << MarkerAfter::Shown
        << MarkerAfter::Shown;
    QTest::newRow("window activated, right on") << false << true << Trigger::WindowActivated << QStringList{"R"} << 1
                                                << MarkerAfter::Hidden << MarkerAfter::Shown;
    QTest::newRow("application activated, both on")
        << true << true << Trigger::ApplicationActivated << QStringList{"M", "R"} << 1 << MarkerAfter::Shown
        << MarkerAfter::Shown;
    QTest::newRow("switch between programs, both on: one refresh")
        << true << true << Trigger::SwitchBetweenPrograms << QStringList{"M", "R"} << 1 << MarkerAfter::Shown
        << MarkerAfter::Shown;
    QTest::newRow("window activated, both off")
        << false << false << Trigger::WindowActivated << none << 1 << MarkerAfter::Hidden << MarkerAfter::Hidden;
    QTest::newRow("start timer, both on") << true << true << Trigger::StartTimer << QStringList{"M", "R"} << 1
                                          << MarkerAfter::Shown << MarkerAfter::Shown;
}

void ClickOptionsTest::startsAtEachTrigger()
{
    QFETCH(bool, middleOn);
    QFETCH(bool, rightOn);
    QFETCH(Trigger, trigger);
    QFETCH(QStringList, starts);
    QFETCH(int, focusCalls);
    QFETCH(MarkerAfter, middleMarker);
    QFETCH(MarkerAfter, rightMarker);

    CommandTable table;
    const Commands commands = defineCommands(table);
    Command& middle = commands.middleButtonOption;
    Command& right = commands.rightButtonOption;
    // As the window settings restore them: ticks without running anything.
    middle.setChecked(middleOn);
    right.setChecked(rightOn);

    test::RecordingShell shell;
    const HelperFiles helpers;
    const ClickHelperPaths& paths = helpers.paths;
    MarkerWindow middleWindow(MarkerWindow::middleClassName(), MarkerWindow::middleCaption(), *windows_);
    MarkerWindow rightWindow(MarkerWindow::rightClassName(), MarkerWindow::rightCaption(), *windows_);
    int focused = 0;
    ClickHelperOptions options(commands, paths, shell, &middleWindow, &rightWindow, [&focused] { ++focused; });
    // The start timer stays out of the way unless it is the trigger.
    if (trigger != Trigger::StartTimer)
        options.startTimer().stop();

    switch (trigger) {
    case Trigger::TickMiddle:
        QVERIFY(middle.execute());
        break;
    case Trigger::TickRight:
        QVERIFY(right.execute());
        break;
    case Trigger::Shown:
    case Trigger::Restored:
        options.applyMiddleButtonOption();
        break;
    case Trigger::WindowActivated:
        options.requestRefresh();
        break;
    case Trigger::ApplicationActivated:
        options.applicationStateChanged(Qt::ApplicationActive);
        break;
    case Trigger::SwitchBetweenPrograms:
        options.requestRefresh();
        options.applicationStateChanged(Qt::ApplicationActive);
        break;
    case Trigger::StartTimer:
        QTRY_VERIFY_WITH_TIMEOUT(!options.startTimer().isActive(), 20000);
        break;
    }

    // The refresh that was asked for runs once the events at hand are handled.
    QCoreApplication::sendPostedEvents(&options);
    QCOMPARE(startsIn(shell, paths), starts);
    QCOMPARE(focused, focusCalls);
    // A marker that no handler touched stays hidden, as created.
    QCOMPARE(middleWindow.isVisible(), middleMarker == MarkerAfter::Shown);
    QCOMPARE(rightWindow.isVisible(), rightMarker == MarkerAfter::Shown);
}

void ClickOptionsTest::startTimerTicksOnce()
{
    CommandTable table;
    const Commands commands = defineCommands(table);
    commands.middleButtonOption.setChecked(true);
    test::RecordingShell shell;
    const HelperFiles helpers;
    const ClickHelperPaths& paths = helpers.paths;
    ClickHelperOptions options(commands, paths, shell, nullptr, nullptr, {});
    QCOMPARE(options.startTimer().interval(), 1000);
    QVERIFY(options.startTimer().isActive());
    QTRY_COMPARE_WITH_TIMEOUT(shell.programFiles.size(), 1, 20000);
    QVERIFY(!options.startTimer().isActive());

    // Application state: a change to active refreshes, and so does the
    // change away from it; a repeated state does not.
    for (const Qt::ApplicationState state : {Qt::ApplicationActive, Qt::ApplicationActive, Qt::ApplicationInactive}) {
        options.applicationStateChanged(state);
        QCoreApplication::sendPostedEvents(&options);
    }
    QCOMPARE(startsIn(shell, paths), (QStringList{"M", "M", "M"}));
}

void ClickOptionsTest::markersGoneFirst()
{
    // The program destroys its windows in the reverse order of creation:
    // the markers go before the main window, whose last deactivation may
    // still refresh the options.
    CommandTable table;
    const Commands commands = defineCommands(table);
    commands.middleButtonOption.setChecked(true);
    commands.rightButtonOption.setChecked(true);
    test::RecordingShell shell;
    auto middle =
        std::make_unique<MarkerWindow>(MarkerWindow::middleClassName(), MarkerWindow::middleCaption(), *windows_);
    auto right =
        std::make_unique<MarkerWindow>(MarkerWindow::rightClassName(), MarkerWindow::rightCaption(), *windows_);
    const HelperFiles helpers;
    ClickHelperOptions options(commands, helpers.paths, shell, middle.get(), right.get(), {});
    options.refresh();
    QVERIFY(middle->isVisible() && right->isVisible());
    middle.reset();
    right.reset();
    options.refresh();
    QCOMPARE(startsIn(shell, helpers.paths), (QStringList{"M", "R", "M", "R"}));
}

void ClickOptionsTest::missingHelperFileIsLeftAlone_data()
{
    QTest::addColumn<HelperFile>("middleFile");
    QTest::addColumn<HelperFile>("rightFile");

    QTest::newRow("middle gone") << HelperFile::Gone << HelperFile::Program;
    QTest::newRow("right gone") << HelperFile::Program << HelperFile::Gone;
    QTest::newRow("both gone") << HelperFile::Gone << HelperFile::Gone;
    QTest::newRow("middle not executable") << HelperFile::NotExecutable << HelperFile::Program;
    QTest::newRow("right not executable") << HelperFile::Program << HelperFile::NotExecutable;
    QTest::newRow("right a folder") << HelperFile::Program << HelperFile::Folder;
}

void ClickOptionsTest::missingHelperFileIsLeftAlone()
{
    QFETCH(HelperFile, middleFile);
    QFETCH(HelperFile, rightFile);

    // Both options ticked by the window settings; a helper file removed
    // since, or one that cannot be executed: through the desktop's shell a
    // refresh starts the other helper, neither starts this one nor hands
    // it to the desktop as a document, and the markers still follow the
    // ticks.
    QTemporaryDir folder;
    const ClickHelperPaths paths{folder.filePath(QStringLiteral("MiddleClickForCorvantis")),
                                 folder.filePath(QStringLiteral("RightClickForCorvantis"))};
    for (const auto& [path, kind] : {std::pair{paths.middle, middleFile}, std::pair{paths.right, rightFile}}) {
        if (kind == HelperFile::Folder) {
            QVERIFY(QDir().mkdir(path));
            continue;
        }
        if (kind == HelperFile::Gone)
            continue;
        // The stand-in notes each start in a log beside it.
        QVERIFY(QFile::copy(QStringLiteral(CORVANTIS_SOURCE_DIR "/tests/cooperation/fixtures/log-arguments"), path));
        const QFile::Permissions readWrite = QFile::ReadOwner | QFile::WriteOwner;
        QVERIFY(QFile::setPermissions(path, kind == HelperFile::Program ? readWrite | QFile::ExeOwner : readWrite));
    }
    CommandTable table;
    const Commands commands = defineCommands(table);
    commands.middleButtonOption.setChecked(true);
    commands.rightButtonOption.setChecked(true);
    test::DocumentOpener opener;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
    DesktopShell shell;
    MarkerWindow middle(MarkerWindow::middleClassName(), MarkerWindow::middleCaption(), *windows_);
    MarkerWindow right(MarkerWindow::rightClassName(), MarkerWindow::rightCaption(), *windows_);
    ClickHelperOptions options(commands, paths, shell, &middle, &right, {});
    options.startTimer().stop();

    options.refresh();
    // Every program started has ended and been collected: only then can the
    // absence of a log mean that nothing ran.
    QTRY_COMPARE_WITH_TIMEOUT(shell.watchedChildren(), 0, 20000);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(QFile::exists(paths.middle + QStringLiteral(".log")), middleFile == HelperFile::Program);
    QCOMPARE(QFile::exists(paths.right + QStringLiteral(".log")), rightFile == HelperFile::Program);
    QCOMPARE(opener.opened, QList<QUrl>{});
    QVERIFY(middle.isVisible());
    QVERIFY(right.isVisible());
}

void ClickOptionsTest::helperStartedAsProgram()
{
    // A stand-in helper beside the program, through the desktop's shell: it
    // is run as a program, with no arguments.
    QTemporaryDir folder;
    const QString helper = folder.filePath(QStringLiteral("RightClickForCorvantis"));
    QVERIFY(QFile::copy(QStringLiteral(CORVANTIS_SOURCE_DIR "/tests/cooperation/fixtures/log-arguments"), helper));
    QVERIFY(QFile::setPermissions(helper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const ClickHelperPaths paths{folder.filePath(QStringLiteral("MiddleClickForCorvantis")), helper};

    CommandTable table;
    const Commands commands = defineCommands(table);
    ClickHelperOptions::offerOptions(commands, paths);
    QVERIFY(!commands.middleButtonOption.isVisible());
    QVERIFY(commands.rightButtonOption.isVisible());
    DesktopShell shell;
    ClickHelperOptions options(commands, paths, shell, nullptr, nullptr, {});
    options.startTimer().stop();
    QVERIFY(commands.rightButtonOption.execute());

    QFile log(helper + QStringLiteral(".log"));
    QTRY_VERIFY_WITH_TIMEOUT(log.exists(), 20000);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll(), QByteArray("0\n"));
}

QTEST_MAIN(ClickOptionsTest)
#include "tst_clickoptions.moc"
