// The main window as a user meets it: its layout on resizing, what each key
// does, the popup menus, the topmost band and the program's own messages.

#include "TestWindow.h"
#include "XProbe.h"
#include "app/PopupMenus.h"
#include "command/CommandTable.h"
#include "recorder/Activity.h"
#include "recorder/ActivityDisplay.h"
#include "ui/QtDialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

using namespace corvantis;
using corvantis::test::TestWindow;

namespace {

// What a key pressed in the window does that the test looks at: the
// activity turns red (a recording) or stays black, the mixer starts, the
// reader command runs, the missing help page is reported, the window closes.
enum class KeyEffect { Records, StaysBlack, StartsMixer, RunsReader, HelpMissing, Closes };

// Counts the key presses that reach a control.
class KeySpy : public QObject {
public:
    // Each key press that reached the watched control, in order, with its modifiers; the keys test
    // only asks whether any arrived.
    QList<QKeyCombination> keys;
    // Watches without taking anything: every path returns false, so the event still goes on to the
    // control as if no filter were there.
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Key releases, focus changes and all other events are let through unrecorded.
        if (event->type() != QEvent::KeyPress)
            return false;
        // QTest presses the modifier keys on their own first.
        const auto* key = static_cast<QKeyEvent*>(event);
        // A Ctrl+S click arrives as a Control press and then an S press; only the S press,
        // carrying its Control modifier, is kept, so a shortcut that the window takes leaves the
        // list empty.
        if (key->key() != Qt::Key_Control && key->key() != Qt::Key_Alt && key->key() != Qt::Key_Shift)
            keys << key->keyCombination();
        return false;
    }
};

// Writes a menu as text, one line per entry and nested menus indented two spaces per level by
// recursion, so a whole menu can be compared as one string.
QString describe(const QMenu* menu)
{
    QStringList lines;
    for (QAction* action : menu->actions()) {
        // A separator gives just its object name, such as "N5"; other entries add their text and
        // any state after bars.
        QString line = action->objectName();
        // For example "Save2|Save...|key Ctrl+S|disabled": name, text, shortcut in the platform's
        // own spelling, then visibility or enabled state, then the tick for checkable entries.
        if (!action->isSeparator())
            line += QLatin1Char('|') + action->text()
                    + (action->shortcut().isEmpty()
                           ? QString()
                           : QStringLiteral("|key ") + action->shortcut().toString(QKeySequence::NativeText))
                    + (!action->isVisible()  ? QStringLiteral("|hidden")
                       : action->isEnabled() ? QString()
                                             : QStringLiteral("|disabled"))
                    + (action->isCheckable()
                           ? (action->isChecked() ? QStringLiteral("|ticked") : QStringLiteral("|unticked"))
                           : QString());
        lines << line;
        // The nested menu's text is split back into lines so that each line gets the indent, not
        // only its first.
        if (action->menu())
            for (const QString& inner : describe(action->menu()).split(QLatin1Char('\n')))
                lines << QStringLiteral("  ") + inner;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Every private slot is one test; QTest runs init before each and cleanup after it, so each test
// starts with a fresh, shown window.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // Held by pointer so cleanup can destroy the window between tests and a test can drop it early
    // to build a window of its own.
    std::unique_ptr<TestWindow> w;
    // A right press on the quick-save button saves into the current
    // directory; the test's own, not the folder it was started from.
    QTemporaryDir workingFolder;

    // Looks a control up by object name anywhere inside the window; a name that is absent, or a
    // control of another type, gives null.
    template <typename T = QWidget> T* control(const char* name)
    {
        return w->window().findChild<T*>(QString::fromLatin1(name));
    }

    // The control's top-left corner mapped into the container's coordinates, through any panels
    // between them, with the control's own size.
    QRect geometryIn(const char* name, const char* container)
    {
        QWidget* widget = control(name);
        return QRect(widget->mapTo(control(container), QPoint(0, 0)), widget->size());
    }

private slots:
    void init()
    {
        // Made current before the window is built, so anything the program writes to the current
        // folder during the test lands in the temporary folder.
        QVERIFY(QDir::setCurrent(workingFolder.path()));
        w = std::make_unique<TestWindow>();
        w->showActive();
    }

    // Resetting an already empty pointer, as after optionBoxesFromTheKeyboard, does nothing.
    void cleanup() { w.reset(); }

    void designedWindow()
    {
        QCOMPARE(w->window().windowTitle(), QStringLiteral("Corvantis"));
        // The client size at start; the resize tests below take the same 194 by 95 as their first
        // row.
        QCOMPARE(w->window().size(), QSize(194, 95));
        QCOMPARE(control<QPushButton>("BtRecord")->text(), QStringLiteral("Record"));
        QCOMPARE(control<QPushButton>("BtSay")->text(), QStringLiteral("Say"));
        QCOMPARE(control<QToolButton>("SpeedButton1")->text(), QStringLiteral("P"));
        QCOMPARE(control<QToolButton>("sbS")->text(), QStringLiteral("S"));
        QCOMPARE(control<QPushButton>("BtRecord")->toolTip(), QStringLiteral("Enter"));
        QCOMPARE(control<QToolButton>("sbS")->toolTip(),
                 QStringLiteral("Save as the next numbered file. Right button: save and play"));
        // Without the click helper programs beside it, their options are hidden.
        QVERIFY(!control<QCheckBox>("CheckBox1")->isVisible());
        QVERIFY(!control<QCheckBox>("cbMiddleButtonInAnyProgram")->isVisible());
        // The two speed buttons stack 24 by 21 in the pause column with a one-pixel gap: 5 + 21 =
        // 26, so the second starts at 27.
        QCOMPARE(geometryIn("SpeedButton1", "pnPause"), QRect(5, 5, 24, 21));
        QCOMPARE(geometryIn("sbS", "pnPause"), QRect(5, 27, 24, 21));
        QCOMPARE(geometryIn("CheckBox1", "pnPause"), QRect(15, 75, 16, 16));
        QCOMPARE(geometryIn("cbMiddleButtonInAnyProgram", "PnForm"), QRect(156, 75, 16, 16));
    }

    // The rows fit one rule: the record band is (height + 5) / 2 in whole pixels and each button
    // 10 less. At 97 high the band is 102 / 2 = 51 and the buttons 41; at 96 it is 101 / 2 = 50,
    // leaving 96 - (50 + 40) = 6 below Say.
    void resizeRule_data()
    {
        QTest::addColumn<QSize>("client");
        QTest::addColumn<int>("recordBand");
        QTest::addColumn<QRect>("record");
        QTest::addColumn<QRect>("say");
        QTest::addColumn<int>("belowSay");
        QTest::newRow("designed size") << QSize(194, 95) << 50 << QRect(5, 5, 120, 40) << QRect(5, 50, 120, 40) << 5;
        // The main panel is 300 - 34 = 266 wide and the buttons 266 * 3 / 4 = 199, as 160 * 3 / 4
        // = 120 at the designed width.
        QTest::newRow("larger") << QSize(300, 200) << 102 << QRect(5, 5, 199, 92) << QRect(5, 102, 199, 92) << 6;
        QTest::newRow("even height") << QSize(194, 96) << 50 << QRect(5, 5, 120, 40) << QRect(5, 50, 120, 40) << 6;
        QTest::newRow("odd height") << QSize(194, 97) << 51 << QRect(5, 5, 120, 41) << QRect(5, 51, 120, 41) << 5;
    }

    void resizeRule()
    {
        QFETCH(QSize, client);
        w->window().resize(client);
        // Waits until the window system has applied the new size before any control is measured.
        QTRY_COMPARE(w->window().size(), client);
        QTEST(control("PnRecord")->height(), "recordBand");
        QTEST(geometryIn("BtRecord", "pnMain2"), "record");
        QTEST(geometryIn("BtSay", "pnMain2"), "say");
        const QRect say = geometryIn("BtSay", "pnMain2");
        // The space between the Say button's bottom edge and the main panel's bottom edge.
        QTEST(control("pnMain2")->height() - (say.y() + say.height()), "belowSay");
        // The pause column keeps its 34 pixels at every size; only the main panel grows or
        // shrinks.
        QCOMPARE(control("pnPause")->width(), 34);
        QCOMPARE(control("pnMain2")->width(), client.width() - 34);
    }

    void neverSmallerThanTheMinimumOuterSize()
    {
        w->window().resize(10, 10);
        // A fixed wait, since how far the window shrinks is not known exactly, only its least
        // size.
        QTest::qWait(100);
        // The frame's size, borders and title bar included, is the one held to 150 by 90.
        const QSize outer = w->window().frameGeometry().size();
        QVERIFY2(outer.width() >= 150 && outer.height() >= 90,
                 qPrintable(QStringLiteral("%1x%2").arg(outer.width()).arg(outer.height())));
        const QRect record = geometryIn("BtRecord", "pnMain2");
        QCOMPARE(record.x(), 5);
        // Even at the least size the buttons keep three quarters of the panel's width and the same
        // size as each other.
        QCOMPARE(record.width(), control("pnMain2")->width() * 3 / 4);
        QCOMPARE(geometryIn("BtSay", "pnMain2").size(), record.size());
    }

    void keys_data()
    {
        QTest::addColumn<QKeyCombination>("key");
        // False when the window takes the key as a shortcut before it reaches the focused control.
        QTest::addColumn<bool>("reachesControl");
        QTest::addColumn<KeyEffect>("effect");
        const auto ctrl = [](Qt::Key key) { return QKeyCombination(Qt::ControlModifier, key); };
        QTest::newRow("Enter records") << QKeyCombination(Qt::Key_Return) << false << KeyEffect::Records;
        QTest::newRow("keypad Enter records")
            << QKeyCombination(Qt::KeypadModifier, Qt::Key_Enter) << false << KeyEffect::Records;
        QTest::newRow("Space does nothing") << QKeyCombination(Qt::Key_Space) << false << KeyEffect::StaysBlack;
        QTest::newRow("Ctrl+Enter, pause disabled") << ctrl(Qt::Key_Return) << false << KeyEffect::StaysBlack;
        QTest::newRow("End stops") << QKeyCombination(Qt::Key_End) << false << KeyEffect::StaysBlack;
        // Save is disabled before the first recording, yet its key is still not passed on to the
        // control.
        QTest::newRow("Ctrl+S before a recording is taken by its entry")
            << ctrl(Qt::Key_S) << false << KeyEffect::StaysBlack;
        QTest::newRow("Alt+S before a recording reaches the control")
            << QKeyCombination(Qt::AltModifier, Qt::Key_S) << true << KeyEffect::StaysBlack;
        QTest::newRow("Ctrl+M starts the mixer although hidden") << ctrl(Qt::Key_M) << false << KeyEffect::StartsMixer;
        QTest::newRow("PageDown runs the reader command")
            << QKeyCombination(Qt::Key_PageDown) << false << KeyEffect::RunsReader;
        QTest::newRow("Ctrl+V runs the reader command") << ctrl(Qt::Key_V) << false << KeyEffect::RunsReader;
        QTest::newRow("F1 without a help file") << QKeyCombination(Qt::Key_F1) << false << KeyEffect::HelpMissing;
        QTest::newRow("an unbound key reaches the control")
            << QKeyCombination(Qt::Key_A) << true << KeyEffect::StaysBlack;
        QTest::newRow("Esc ends the program") << QKeyCombination(Qt::Key_Escape) << false << KeyEffect::Closes;
    }

    void keys()
    {
        QFETCH(QKeyCombination, key);
        // BtRecord is the control that has focus and is watched, so a key that isn't bound goes to
        // this button.
        auto* focused = control<QPushButton>("BtRecord");
        focused->setFocus();
        KeySpy spy;
        focused->installEventFilter(&spy);
        QTest::keyClick(focused, key.key(), key.keyboardModifiers());

        QFETCH(bool, reachesControl);
        QCOMPARE(!spy.keys.isEmpty(), reachesControl);
        QFETCH(KeyEffect, effect);
        // Only these two effects look at the activity; the others leave it unchecked.
        if (effect == KeyEffect::Records || effect == KeyEffect::StaysBlack)
            QCOMPARE(w->program().activityDisplay().activity(),
                     effect == KeyEffect::Records ? Activity::Recording : Activity::Idle);
        if (effect == KeyEffect::StartsMixer)
            QCOMPARE(w->shell.started, QStringList{"pavucontrol --tab=4"});
        else
            QVERIFY(w->shell.started.isEmpty());
        // The reader command has its handler: running it leaves it enabled.
        QVERIFY(w->commands().nextSentence.isEnabled());
        // A message is recorded as "title|text": the program's name and version, a bar, then the
        // text.
        if (effect == KeyEffect::HelpMissing)
            QCOMPARE(w->dialogs.messages,
                     QStringList{"Corvantis 11.2.0|\"" + w->program().locations().helpFile + "\" is not found!"});
        else
            QVERIFY(w->dialogs.messages.isEmpty());
        // Esc hides the window; every other key in the table must leave it shown.
        QCOMPARE(w->window().isVisible(), effect != KeyEffect::Closes);
        QVERIFY(w->reporter.errors.isEmpty());
    }

    void helpFileThatExistsIsOpened()
    {
        const QString help = w->program().locations().helpFile;
        // The help file's folder may not exist yet, so it is made first; the empty file alone is
        // enough for F1 to find it.
        QVERIFY(QDir().mkpath(QFileInfo(help).path()));
        QFile file(help);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Even an executable help page is a document to show, not a program.
        QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
        // Sent to the window itself, not a control: F1 works wherever the focus is.
        QTest::keyClick(&w->window(), Qt::Key_F1);
        QCOMPARE(w->shell.documents, QStringList{help});
        // Nothing is run as a program, even though the file has its owner's execute bit set.
        QCOMPARE(w->shell.programFiles, QStringList());
        QVERIFY(w->dialogs.messages.isEmpty());
    }

    void windowMenu()
    {
        const QString expected =
            QStringLiteral("Mirandel2|Mirandel or Pastovane next sentence|key PgDown\n"
                           "N5\n"
                           "Record2|Record\n"
                           "Say2|Say|disabled\n"
                           "Heartheoriginalagain1|Hear the original again|key F2|disabled\n"
                           "Hearmytakeagain1|Hear my take again|key F3|disabled\n"
                           "Pause2|Pause|key Ctrl+Enter|disabled\n"
                           "N1\n"
                           "Stop2|Stop|key End\n"
                           "Save2|Save...|key Ctrl+S|disabled\n"
                           "N4\n"
                           "More2|More\n"
                           "  Middlebuttoninanyprogram1|Middle button in any program|hidden|unticked\n"
                           "  Rightbuttoninanyprogram1|Right button in any program|hidden|unticked\n"
                           "  Pauseplayerswhileirepeat1|Pause players while I repeat|ticked\n"
                           "  Heartheoriginalbeforemytake1|Hear the original before my take|unticked\n"
                           "  Stoptheplayersattheendofeachsentence1|Stop the players at the end of each sentence"
                           "|unticked\n"
                           "  Endmytakewhenistopspeaking1|End my take when I stop speaking|unticked\n"
                           "  Microphone2|Microphone|key Ctrl+M|hidden\n"
                           "  N6\n"
                           "  About2|About\n"
                           "  Help2|Help|key F1\n"
                           "  N7\n"
                           "  ranslateinterface1|Translate interface...\n"
                           "N2\n"
                           "Exit2|Exit|key Esc");
        const QString menu = describe(w->program().menus().windowMenu());
        // On a mismatch the whole menu is printed unquoted, one entry a line, in the form the
        // expected text is written.
        if (menu != expected)
            qWarning().noquote() << menu;
        QCOMPARE(menu, expected);
        // The entries follow their commands.
        QTest::keyClick(&w->window(), Qt::Key_Return);
        // Once Enter has started a recording, these three entries become enabled.
        for (const char* entry : {"Say2", "Heartheoriginalagain1", "Hearmytakeagain1"})
            QVERIFY2(w->program().menus().windowMenu()->findChild<QAction*>(QLatin1String(entry))->isEnabled(), entry);
    }

    void menuEntriesAboutAndExit()
    {
        QMenu* menu = w->program().menus().windowMenu();
        menu->findChild<QAction*>(QStringLiteral("About2"))->trigger();
        QCOMPARE(w->dialogs.messages.size(), 1);
        // The About message, split at the bar into the program's title and its text.
        const QStringList about = w->dialogs.messages.front().split(QLatin1Char('|'));
        QCOMPARE(about.front(), QStringLiteral("Corvantis 11.2.0"));
        const QStringList lines = about.back().split(QLatin1Char('\n'));
        // The text is exactly two lines, each a strict, valid https address.
        QCOMPARE(lines.size(), 2);
        for (const QString& line : lines)
            QVERIFY2(QUrl(line, QUrl::StrictMode).isValid() && line.startsWith(QLatin1String("https://")),
                     qPrintable(line));

        // Triggering Exit hides the window, the same end as the Esc key in the keys test.
        menu->findChild<QAction*>(QStringLiteral("Exit2"))->trigger();
        QVERIFY(!w->window().isVisible());
    }

    void rightClickOpensTheMenuOfWhatIsClicked()
    {
        // A real press of the X server's pointer, as a user makes it; the
        // button is let go once the menu has been looked at.
        const auto xdotool = [](const QStringList& arguments) {
            QProcess tool;
            tool.start(QStringLiteral("xdotool"), arguments);
            QVERIFY(tool.waitForFinished(5000));
        };
        const auto rightClickAt = [&](const char* name, QPoint inside) {
            // xdotool works in screen coordinates, so the point inside the control is mapped to
            // the screen first.
            const QPoint at = control(name)->mapToGlobal(inside);
            // Only the press is sent; the right button stays down until closePopup releases it.
            xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                     QStringLiteral("mousedown"), QStringLiteral("3")});
        };
        const auto closePopup = [&] {
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
            xdotool({QStringLiteral("mouseup"), QStringLiteral("3")});
            // The next press must not make a double click.
            QTest::qWait(QApplication::doubleClickInterval() + 100);
        };

        rightClickAt("PnRecord", QPoint(150, 10));
        // Which popup opens tells which control got the press: the band gives the window's menu.
        QTRY_COMPARE(QApplication::activePopupWidget(), w->program().menus().windowMenu());
        closePopup();

        // Before the first recording the quick-save button is disabled and
        // the click reaches the column behind it.
        rightClickAt("sbS", QPoint(5, 5));
        QTRY_COMPARE(QApplication::activePopupWidget(), w->program().menus().windowMenu());
        closePopup();

        // Enter starts a recording, which enables the quick-save button; the same press then opens
        // the button's own menu.
        QTest::keyClick(&w->window(), Qt::Key_Return);
        QVERIFY(control("sbS")->isEnabled());
        rightClickAt("sbS", QPoint(5, 5));
        QTRY_COMPARE(QApplication::activePopupWidget(), w->program().menus().saveButtonMenu());
        closePopup();
    }

    // Without a Menu key: Shift+F10 opens the window's menu at the focused
    // control, and the menu's keys are the menu's: Esc closes it and leaves
    // the program running (the entry "Exit" shows Esc, but only as a name).
    void shiftF10OpensTheMenu()
    {
        auto* record = control<QPushButton>("BtRecord");
        record->setFocus();
        QMenu* menu = w->program().menus().windowMenu();
        // Shift+F10 goes to the focused button, and the menu opens over that button's centre.
        QTest::keyClick(record, Qt::Key_F10, Qt::ShiftModifier);
        QTRY_COMPARE(QApplication::activePopupWidget(), menu);
        QVERIFY2(menu->geometry().contains(record->mapToGlobal(record->rect().center())),
                 "the menu opens at the focused control");
        // End in an open menu is a key of the menu, not the Stop command; the activity checked
        // below stays idle.
        QTest::keyClick(menu, Qt::Key_End);
        // Esc closes only the menu; the window stays shown, unlike Esc pressed in the window
        // itself.
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu->isVisible());
        QVERIFY(w->window().isVisible());
        QCOMPARE(w->program().activityDisplay().activity(), Activity::Idle);
        // F10 alone opens nothing.
        QTest::keyClick(record, Qt::Key_F10);
        QVERIFY(QApplication::activePopupWidget() == nullptr);
        QVERIFY(w->reporter.errors.isEmpty());
    }

    // The two option boxes: Tab reaches them, Space leaves them as they are,
    // Ctrl+Space ticks and unticks the focused one, as a click does.
    void optionBoxesFromTheKeyboard()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Empty files with the owner's execute bit, named as the click helper programs, placed in
        // a folder of their own.
        for (const char* helper : {"MiddleClickForCorvantis", "RightClickForCorvantis"}) {
            QFile file(folder.filePath(QLatin1String(helper)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
        }
        // The shared window is dropped so that this test's window, built with the helpers' folder,
        // is the only one shown.
        w.reset();
        TestWindow window(QStringLiteral("corvantis"), nullptr, {}, folder.path());
        window.showActive();
        auto* record = window.window().findChild<QPushButton*>(QStringLiteral("BtRecord"));
        auto* right = window.window().findChild<QCheckBox*>(QStringLiteral("CheckBox1"));
        auto* middle = window.window().findChild<QCheckBox*>(QStringLiteral("cbMiddleButtonInAnyProgram"));
        QVERIFY(right->isVisible() && middle->isVisible());
        record->setFocus();
        // Tab moves from the Record button to the right-button box, then to the middle-button box.
        QTest::keyClick(record, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), right);
        QTest::keyClick(right, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), middle);

        struct Step {
            QCheckBox* box;
            Qt::KeyboardModifiers modifiers;
            bool rightTicked;
            bool middleTicked;
        };
        // Each row presses Space with the modifiers on one box and gives both ticks after it:
        // plain and Shift+Space change nothing, Ctrl+Space flips the box pressed. Middle is ticked
        // on row three, right on row five, and middle unticked again on row six.
        const Step steps[] = {
            {middle, Qt::NoModifier, false, false},     {middle, Qt::ShiftModifier, false, false},
            {middle, Qt::ControlModifier, false, true}, {right, Qt::NoModifier, false, true},
            {right, Qt::ControlModifier, true, true},   {middle, Qt::ControlModifier, true, false},
        };
        for (const Step& step : steps) {
            step.box->setFocus();
            QTest::keyClick(step.box, Qt::Key_Space, step.modifiers);
            // Each box and the command behind it must agree after every step.
            QCOMPARE(window.commands().rightButtonOption.isChecked(), step.rightTicked);
            QCOMPARE(right->isChecked(), step.rightTicked);
            QCOMPARE(window.commands().middleButtonOption.isChecked(), step.middleTicked);
            QCOMPARE(middle->isChecked(), step.middleTicked);
        }
        // Space and Ctrl+Space on the boxes never start a recording.
        QCOMPARE(window.program().activityDisplay().activity(), Activity::Idle);
        QVERIFY(window.reporter.errors.isEmpty());
    }

    // F1 with a help page that no program can show says so, with its path.
    void helpPageThatNothingCanShowIsNamed()
    {
        const QString help = w->program().locations().helpFile;
        QVERIFY(QDir().mkpath(QFileInfo(help).path()));
        QFile file(help);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // With noOpener set the shell still receives the document but reports that nothing could
        // open it.
        w->shell.noOpener = true;
        QTest::keyClick(&w->window(), Qt::Key_F1);
        QCOMPARE(w->shell.documents, QStringList{help});
        // The report can come after the key press returns, so the test retries until it appears.
        QTRY_COMPARE(w->dialogs.messages,
                     QStringList{"Corvantis 11.2.0|\"" + help
                                 + "\": no program could show this page. Open it in a web browser."});
        // The message stays on one line, path included.
        QVERIFY(!w->dialogs.messages.front().contains(QLatin1Char('\n')));
    }

    void staysInTheTopmostBand()
    {
        XProbe x;
        const xcb_window_t recorder = static_cast<xcb_window_t>(w->window().winId());
        const auto above = [&] {
            // The window's current state atoms; the recorder is in the top band when the ABOVE
            // atom is among them.
            const auto states = x.property32(recorder, "_NET_WM_STATE");
            return std::find(states.begin(), states.end(), x.atom("_NET_WM_STATE_ABOVE")) != states.end();
        };
        QTRY_VERIFY(above());

        QWidget other;
        other.setWindowTitle(QStringLiteral("another program"));
        other.setGeometry(40, 100, 400, 300);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // Gives the window manager time to restack after the other window becomes active.
        QTest::qWait(100);
        QVERIFY(above());
        // The recorder must lie above the newly active window, not only carry the ABOVE state.
        QVERIFY(x.isAbove(recorder, static_cast<xcb_window_t>(other.winId())));
    }

    void messagesShowMarkupAsPlainText()
    {
        // A program file whose name holds markup gives a help path with it.
        TestWindow named(QStringLiteral("rec<b>bold<i>"));
        QtDialogs dialogs(&named.window());
        QString shownText;
        Qt::TextFormat format = Qt::AutoText;
        // The timer, set before showMessage, fires while the message box is shown: it reads the
        // box's text and format, then closes it. If no box is up, the format stays AutoText and
        // the compare below fails.
        QTimer::singleShot(100, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            shownText = box->text();
            format = box->textFormat();
            box->accept();
        });
        dialogs.showMessage(QStringLiteral("Corvantis 11.2.0"), QLatin1Char('"') + named.program().locations().helpFile
                                                                    + QStringLiteral("\" is not found!"));
        // Plain text, so the angle brackets in the path are shown as written and not read as
        // markup.
        QCOMPARE(format, Qt::PlainText);
        QVERIFY2(shownText.contains(QLatin1String("rec<b>bold<i>_Files/")), qPrintable(shownText));
    }
};

// Builds the application object the windows need and runs each private slot of MainWindowTest in
// turn.
QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
