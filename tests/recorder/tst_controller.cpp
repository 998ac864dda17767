// The record/say controller against the scripted sound device, with the real
// window, commands and timers: each transition of the recorder's states, the
// races at the points where handlers let other events run, and the ways a
// learner drives it (keys, keypad, wheel, clicks, message 1024).

#include "ActivityColour.h"
#include "CommandTable.h"
#include "RecordSayController.h"
#include "TestWindow.h"
#include "WindowMessageFilter.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QWheelEvent>

using namespace corvantis;
using corvantis::test::TestWindow;

namespace {

QString colourName(const QColor& colour)
{
    if (colour == clRed)
        return QStringLiteral("red");
    if (colour == clGreen)
        return QStringLiteral("green");
    if (colour == clBlack)
        return QStringLiteral("black");
    return colour.name();
}

QString modeName(PlayerMode mode)
{
    switch (mode) {
    case PlayerMode::NotReady:
        return QStringLiteral("closed");
    case PlayerMode::Stopped:
        return QStringLiteral("stopped");
    case PlayerMode::Playing:
        return QStringLiteral("playing");
    case PlayerMode::Recording:
        return QStringLiteral("recording");
    case PlayerMode::Paused:
        return QStringLiteral("paused");
    default:
        return QStringLiteral("other");
    }
}

} // namespace

class ControllerTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestWindow> w;

    RecordSayController& controller() { return w->program().controller(); }
    QString colour() { return colourName(w->program().activityDisplay().activityColour()); }
    QString mode() { return modeName(w->device.mode()); }

    QStringList runningTimers()
    {
        QStringList running;
        if (controller().TmSay().isRunning())
            running << QStringLiteral("TmSay");
        if (controller().TmControlSaying().isRunning())
            running << QStringLiteral("TmControlSaying");
        if (controller().TmDelayPlayer().isRunning())
            running << QStringLiteral("TmDelayPlayer");
        return running;
    }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w->window(), key, modifiers);
    }

    // The events of the transition table.
    void event(const QString& name)
    {
        if (name == QLatin1String("E"))
            key(Qt::Key_Return);
        else if (name == QLatin1String("R"))
            w->command("Record1").execute();
        else if (name == QLatin1String("S"))
            w->command("Say1").execute();
        else if (name == QLatin1String("P"))
            key(Qt::Key_Return, Qt::ControlModifier);
        else if (name == QLatin1String("T"))
            key(Qt::Key_End);
        else if (name == QLatin1String("say fires"))
            QTRY_VERIFY_WITH_TIMEOUT(!controller().TmSay().isRunning(), 2000);
        else if (name == QLatin1String("playback ends")) {
            w->device.finishPlayback();
            QTRY_COMPARE_WITH_TIMEOUT(colour(), QStringLiteral("black"), 1000);
        } else
            QFAIL(qPrintable(QStringLiteral("unknown event ") + name));
    }

    // Brings the recorder into one of its states, as a learner would.
    void enterState(const QString& state)
    {
        if (state == QLatin1String("idle"))
            return;
        if (state == QLatin1String("idle after a say")) {
            enterState(QStringLiteral("saying"));
            event(QStringLiteral("playback ends"));
            return;
        }
        event(QStringLiteral("E"));
        if (state == QLatin1String("recording"))
            return;
        if (state == QLatin1String("recording paused")) {
            event(QStringLiteral("P"));
            return;
        }
        event(QStringLiteral("E"));
        if (state == QLatin1String("say pending"))
            return;
        event(QStringLiteral("say fires"));
        if (state == QLatin1String("saying"))
            return;
        if (state == QLatin1String("saying paused")) {
            event(QStringLiteral("P"));
            return;
        }
        QFAIL(qPrintable(QStringLiteral("unknown state ") + state));
    }

    // The recorder's colour, device and timers form one of the states of its
    // table.
    void verifyAStateOfTheTable()
    {
        const QString state = colour() + QLatin1Char('/') + mode() + QLatin1Char('/') + runningTimers().join('+');
        static const QStringList states = {
            "black/closed/",
            "black/stopped/", // idle
            "red/recording/",
            "red/stopped/", // recording, paused
            "green/recording/TmSay",
            "green/stopped/TmSay",
            "green/paused/TmSay",
            "green/closed/TmSay", // say pending
            "green/playing/TmControlSaying",
            "green/paused/TmControlSaying",               // saying, paused
            "green/closed/TmControlSaying+TmDelayPlayer", // say opening
        };
        QVERIFY2(states.contains(state), qPrintable(QStringLiteral("not a state of the recorder: ") + state));
    }

private slots:
    void init()
    {
        w = std::make_unique<TestWindow>();
        w->showActive();
    }

    void cleanup() { w.reset(); }

    void startsIdleWithOnlyRecordStopAndEnterEnabled()
    {
        QCOMPARE(colour(), QStringLiteral("black"));
        QCOMPARE(mode(), QStringLiteral("closed"));
        QStringList enabled;
        for (const char* name : {"Enter1", "Record1", "Say1", "Stop1", "Pause1", "Pause000", "Save0", "Save1"})
            if (w->command(name).isEnabled())
                enabled << QString::fromLatin1(name);
        QCOMPARE(enabled, (QStringList{"Enter1", "Record1", "Stop1"}));
    }

    void transitions_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("expectedColour");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("timers");

        const QStringList none;
        const QStringList say{"TmSay"};
        const QStringList control{"TmControlSaying"};
        // clang-format off
        QTest::newRow("idle E") << "idle" << "E" << "red" << "recording" << none;
        QTest::newRow("idle R") << "idle" << "R" << "red" << "recording" << none;
        QTest::newRow("idle T") << "idle" << "T" << "black" << "closed" << none;
        QTest::newRow("recording E") << "recording" << "E" << "green" << "recording" << say;
        QTest::newRow("recording S") << "recording" << "S" << "green" << "recording" << say;
        QTest::newRow("recording R") << "recording" << "R" << "red" << "recording" << none;
        QTest::newRow("recording P") << "recording" << "P" << "red" << "stopped" << none;
        QTest::newRow("recording T") << "recording" << "T" << "black" << "closed" << none;
        QTest::newRow("recording paused P") << "recording paused" << "P" << "red" << "recording" << none;
        QTest::newRow("recording paused E") << "recording paused" << "E" << "green" << "stopped" << say;
        QTest::newRow("recording paused R") << "recording paused" << "R" << "red" << "recording" << none;
        QTest::newRow("recording paused T") << "recording paused" << "T" << "black" << "closed" << none;
        QTest::newRow("say pending fires") << "say pending" << "say fires" << "green" << "playing" << control;
        QTest::newRow("say pending E") << "say pending" << "E" << "red" << "recording" << none;
        QTest::newRow("say pending S") << "say pending" << "S" << "green" << "recording" << say;
        QTest::newRow("say pending P") << "say pending" << "P" << "green" << "stopped" << say;
        QTest::newRow("say pending T") << "say pending" << "T" << "black" << "closed" << say;
        QTest::newRow("saying ends") << "saying" << "playback ends" << "black" << "stopped" << none;
        QTest::newRow("saying S") << "saying" << "S" << "green" << "playing" << control;
        QTest::newRow("saying E") << "saying" << "E" << "red" << "recording" << none;
        QTest::newRow("saying P") << "saying" << "P" << "green" << "paused" << control;
        QTest::newRow("saying T") << "saying" << "T" << "black" << "closed" << none;
        QTest::newRow("saying paused P") << "saying paused" << "P" << "green" << "playing" << control;
        QTest::newRow("saying paused S") << "saying paused" << "S" << "green" << "paused" << (QStringList{"TmSay", "TmControlSaying"});
        QTest::newRow("saying paused E") << "saying paused" << "E" << "red" << "recording" << none;
        QTest::newRow("saying paused T") << "saying paused" << "T" << "black" << "closed" << none;
        QTest::newRow("idle after a say S") << "idle after a say" << "S" << "green" << "stopped" << say;
        QTest::newRow("idle after a say E") << "idle after a say" << "E" << "red" << "recording" << none;
        // clang-format on
    }

    void transitions()
    {
        QFETCH(QString, state);
        QFETCH(QString, event);
        enterState(state);
        this->event(event);
        QFETCH(QString, expectedColour);
        QCOMPARE(colour(), expectedColour);
        QFETCH(QString, mode);
        QCOMPARE(this->mode(), mode);
        QFETCH(QStringList, timers);
        QCOMPARE(runningTimers(), timers);
        QVERIFY2(w->reporter.errors.isEmpty(), qPrintable(w->reporter.errors.join('\n')));
    }

    void sayAskedForJustAfterThePlaybackEndedPlaysAtOnce()
    {
        enterState(QStringLiteral("saying"));
        w->device.finishPlayback();
        // The end-of-say check is overdue when the say comes in; it runs
        // while the say lets pending events through and turns the window
        // black, so the say plays at once instead of waiting.
        QThread::msleep(80);
        w->device.log.clear();
        w->command("Say1").execute();
        QCOMPARE(colour(), QStringLiteral("green"));
        QCOMPARE(mode(), QStringLiteral("playing"));
        QCOMPARE(runningTimers(), QStringList{"TmControlSaying"});
        QCOMPARE(w->device.log, (QStringList{"stop", "seek", "play"}));
    }

    void stopWithinTheSayDelaySavesAndTheSayStillFollows()
    {
        enterState(QStringLiteral("say pending"));
        event(QStringLiteral("T"));
        QCOMPARE(w->device.saves, 1);
        QCOMPARE(mode(), QStringLiteral("closed"));
        w->device.log.clear();
        QTRY_COMPARE_WITH_TIMEOUT(mode(), QStringLiteral("playing"), 2000);
        QCOMPARE(colour(), QStringLiteral("green"));
        // The say found the device closed and opened the file as saved.
        QCOMPARE(w->device.log, (QStringList{"stop", "seek", "play", "open", "play"}));
        event(QStringLiteral("playback ends"));
    }

    void sayThatCannotOpenTheFileEndsBlack()
    {
        enterState(QStringLiteral("say pending"));
        event(QStringLiteral("T"));
        w->device.openFailure = QStringLiteral("gone");
        event(QStringLiteral("say fires"));
        QTRY_COMPARE_WITH_TIMEOUT(colour(), QStringLiteral("black"), 2000);
        QCOMPARE(runningTimers(), QStringList());
        QVERIFY(w->reporter.errors.isEmpty());
    }

    void wheelNotchesWithinTheirTimerGiveOneCommand_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("delta");
        QTest::addColumn<QString>("expectedColour");
        QTest::addColumn<int>("records");
        QTest::newRow("away from the user while idle") << "idle" << 120 << "red" << 1;
        QTest::newRow("away from the user while recording") << "recording" << 120 << "red" << 2;
        QTest::newRow("toward the user while recording") << "recording" << -120 << "green" << 1;
        QTest::newRow("toward the user before any recording") << "idle" << -120 << "black" << 0;
    }

    void wheelNotchesWithinTheirTimerGiveOneCommand()
    {
        QFETCH(QString, state);
        QFETCH(int, delta);
        enterState(state);
        QWidget* target = w->window().findChild<QWidget*>(QStringLiteral("PnRecord"));
        const QPointF at(150, 10);
        for (int notch = 0; notch < 3; ++notch) {
            QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &wheel);
        }
        QTest::qWait(200);
        QFETCH(QString, expectedColour);
        QCOMPARE(colour(), expectedColour);
        QFETCH(int, records);
        QCOMPARE(w->device.log.count(QStringLiteral("record")), records);
    }

    void keypadKeysAndSpace_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("keypad");
        QTest::addColumn<QString>("expectedColour");
        QTest::addColumn<int>("records");
        QTest::newRow("keypad minus records") << "idle" << int(Qt::Key_Minus) << true << "red" << 1;
        QTest::newRow("keypad plus before a recording does nothing")
            << "idle" << int(Qt::Key_Plus) << true << "black" << 0;
        QTest::newRow("keypad plus says") << "recording" << int(Qt::Key_Plus) << true << "green" << 1;
        QTest::newRow("plus of the main keyboard does nothing")
            << "recording" << int(Qt::Key_Plus) << false << "red" << 1;
        QTest::newRow("space while idle does nothing") << "idle" << int(Qt::Key_Space) << false << "black" << 0;
        QTest::newRow("space while recording does nothing") << "recording" << int(Qt::Key_Space) << false << "red" << 1;
    }

    void keypadKeysAndSpace()
    {
        QFETCH(QString, state);
        QFETCH(int, key);
        QFETCH(bool, keypad);
        enterState(state);
        // Space must not press whichever button has the focus.
        for (const char* name : {"BtRecord", "BtSay"}) {
            auto* button = w->window().findChild<QPushButton*>(QString::fromLatin1(name));
            if (button->isEnabled()) {
                button->setFocus();
                break;
            }
        }
        this->key(Qt::Key(key), keypad ? Qt::KeypadModifier : Qt::NoModifier);
        QFETCH(QString, expectedColour);
        QCOMPARE(colour(), expectedColour);
        QFETCH(int, records);
        QCOMPARE(w->device.log.count(QStringLiteral("record")), records);
    }

    void leftClickOnTheColouredAreaStops()
    {
        enterState(QStringLiteral("recording"));
        QWidget* band = w->window().findChild<QWidget*>(QStringLiteral("PnRecord"));
        QTest::mouseClick(band, Qt::LeftButton, {}, QPoint(band->width() - 5, 10));
        QCOMPARE(colour(), QStringLiteral("black"));
        QCOMPARE(w->device.saves, 1);
        QCOMPARE(mode(), QStringLiteral("closed"));
    }

    void pauseIndicatorAndStopAfterThePauseDisplayRan()
    {
        QWidget* column = w->window().findChild<QWidget*>(QStringLiteral("pnPause"));
        enterState(QStringLiteral("recording paused"));
        QTRY_VERIFY_WITH_TIMEOUT(w->program().activityDisplay().pauseIndicatorShown(), 500);
        QCOMPARE(column->palette().color(QPalette::Window), clBlue);
        event(QStringLiteral("P"));
        QTRY_VERIFY_WITH_TIMEOUT(!w->program().activityDisplay().pauseIndicatorShown(), 500);
        // Once the pause display runs, Stop is enabled only while something
        // records, plays or is paused: End does nothing when idle.
        event(QStringLiteral("T"));
        QCOMPARE(w->device.saves, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!w->command("Stop1").isEnabled(), 500);
        event(QStringLiteral("T"));
        QCOMPARE(w->device.saves, 1);
        QVERIFY(!w->command("Pause000").isEnabled());
    }

    void failuresOfARecordAreShownAndTheWindowStaysRed_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("the sound system refuses") << "refuse"
                                                  << "no input device";
        QTest::newRow("the device cannot open the file") << "open"
                                                         << "busy";
        QTest::newRow("the scratch file cannot be created") << "scratch"
                                                            << "Cannot create file \"%1\". File exists";
    }

    void failuresOfARecordAreShownAndTheWindowStaysRed()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        if (failure == QLatin1String("refuse"))
            w->device.recordRefusal = QStringLiteral("no input device");
        else if (failure == QLatin1String("open"))
            w->device.openFailure = QStringLiteral("busy");
        else
            QVERIFY(QDir().mkpath(w->scratchRecording()));
        event(QStringLiteral("E"));
        if (message.contains(QLatin1String("%1")))
            message = message.arg(w->scratchRecording());
        QCOMPARE(w->reporter.errors, QStringList{message});
        QCOMPARE(colour(), QStringLiteral("red"));
        QVERIFY(mode() != QStringLiteral("recording"));
        if (failure == QLatin1String("scratch"))
            QVERIFY(!w->device.log.contains(QStringLiteral("open")));
        if (failure == QLatin1String("refuse"))
            return;
        // A later say fails quietly and the window turns black again.
        w->device.openFailure = QStringLiteral("busy");
        event(QStringLiteral("E"));
        QTRY_COMPARE_WITH_TIMEOUT(colour(), QStringLiteral("black"), 2000);
        QCOMPARE(w->reporter.errors.size(), 1);
    }

    // Toggles that arrive together, handled where the handlers let pending
    // events run: whatever comes, the recorder ends in a state of its table,
    // and the microphone is open only while it is red or a say is pending.
    void burstsOfTogglesEndInAStateOfTheTable_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("count");
        for (const char* state : {"idle", "recording", "say pending", "saying", "idle after a say"}) {
            for (int count : {2, 3, 4, 21}) {
                QTest::addRow("%s, %d Enter keys", state, count) << state << "key" << count;
                QTest::addRow("%s, %d messages 1024", state, count) << state << "message" << count;
            }
        }
    }

    void burstsOfTogglesEndInAStateOfTheTable()
    {
        QFETCH(QString, state);
        QFETCH(QString, how);
        QFETCH(int, count);
        enterState(state);
        for (int i = 0; i < count; ++i) {
            if (how == QLatin1String("key")) {
                QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &w->window();
                QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
                QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier));
            } else {
                QMetaObject::invokeMethod(
                    &w->window(), [this] { w->program().WMUser(); }, Qt::QueuedConnection);
            }
        }
        QTest::qWait(20); // the burst is handled
        verifyAStateOfTheTable();
        QTest::qWait(700); // a pending say has fired
        verifyAStateOfTheTable();
        if (mode() == QLatin1String("playing")) {
            event(QStringLiteral("playback ends"));
            verifyAStateOfTheTable();
        }
        QVERIFY2(w->reporter.errors.isEmpty(), qPrintable(w->reporter.errors.join('\n')));
    }

    void aFailedSaveIsShownAndTheTakeKept()
    {
        enterState(QStringLiteral("recording"));
        const QString failure =
            QStringLiteral("Cannot save \"/run/user/0/CorvantisTemp.wav\": No space left on device");
        w->device.saveFailure = failure;
        event(QStringLiteral("T"));
        QCOMPARE(w->reporter.errors, QStringList{failure});
        QCOMPARE(colour(), QStringLiteral("black"));
        QCOMPARE(mode(), QStringLiteral("stopped")); // still open: the take is in it
        // A say plays it from the device...
        w->device.log.clear();
        event(QStringLiteral("S"));
        event(QStringLiteral("say fires"));
        QCOMPARE(mode(), QStringLiteral("playing"));
        QVERIFY(!w->device.log.contains(QStringLiteral("open")));
        event(QStringLiteral("playback ends"));
        // ...and once the cause is gone, a stop saves it.
        w->device.saveFailure.clear();
        event(QStringLiteral("T"));
        QCOMPARE(w->device.saves, 1);
        QCOMPARE(mode(), QStringLiteral("closed"));
        QCOMPARE(w->reporter.errors.size(), 1);
    }

    void aRecordingRefusedAfterItStartedIsShown()
    {
        enterState(QStringLiteral("recording"));
        w->device.failCapture(
            QStringLiteral("No sound input could be opened: is a sound server (PipeWire or PulseAudio) running?"));
        QCOMPARE(w->reporter.errors.size(), 1);
        QCOMPARE(colour(), QStringLiteral("red"));
        QCOMPARE(mode(), QStringLiteral("stopped"));
    }

    void messageFromAnotherProgramActsAsEnter()
    {
        corvantis::WindowMessageFilter filter(X11WindowServices::applicationConnection(),
                                              static_cast<WindowId>(w->window().winId()));
        filter.setHandler(1024, [this](const WindowMessage&) { w->program().WMUser(); });
        QCoreApplication::instance()->installNativeEventFilter(&filter);
        const auto send = [] {
            QProcess tool;
            tool.start(
                QStringLiteral(CORVANTIS_BIN_DIR "/corvantis-message"),
                {QStringLiteral("TFormCorvantis"), QStringLiteral("1024"), QStringLiteral("5"), QStringLiteral("6")});
            QVERIFY(tool.waitForFinished(5000));
            QCOMPARE(tool.exitCode(), 0);
        };
        send();
        QTRY_COMPARE_WITH_TIMEOUT(colour(), QStringLiteral("red"), 2000);
        QCOMPARE(mode(), QStringLiteral("recording"));
        send();
        QTRY_COMPARE_WITH_TIMEOUT(colour(), QStringLiteral("green"), 2000);
        QTRY_COMPARE_WITH_TIMEOUT(mode(), QStringLiteral("playing"), 2000);
        QCoreApplication::instance()->removeNativeEventFilter(&filter);
    }
};

QTEST_MAIN(ControllerTest)
#include "tst_controller.moc"
