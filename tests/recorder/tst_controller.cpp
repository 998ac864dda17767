// The record/say controller against the scripted sound device, with the real
// window, commands and timers: each transition of the recorder's states, the
// races at the points where handlers let other events run, and the ways a
// learner drives it (keys, keypad, wheel, clicks, message 1024).

#include "MessageTool.h"
#include "TestWindow.h"
#include "command/CommandTable.h"
#include "recorder/RecordSayController.h"
#include "ui/ActivityColour.h"
#include "ui/ColourPanel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include <optional>

using namespace corvantis;
using corvantis::test::runMessageTool;
using corvantis::test::TestWindow;

Q_DECLARE_METATYPE(corvantis::SoundDevice::CaptureLeft)

namespace {

QString colourName(const QColor& colour)
{
    if (colour == recordingRed)
        return QStringLiteral("red");
    if (colour == sayingGreen)
        return QStringLiteral("green");
    if (colour == idleBlack)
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

QColor colourOf(const QString& name)
{
    if (name == QLatin1String("red"))
        return recordingRed;
    if (name == QLatin1String("green"))
        return sayingGreen;
    return idleBlack;
}

// Notes the colour a panel paints each time it is painted, and when.
class PaintLog : public QObject {
public:
    explicit PaintLog(ColourPanel* panel) : panel_(panel)
    {
        clock_.start();
        panel_->installEventFilter(this);
    }
    ~PaintLog() override { panel_->removeEventFilter(this); }

    // Milliseconds from the start of the log to the first paint in colour.
    std::optional<qint64> firstTimeIn(const QColor& colour) const { return firstTimeAfter(-1, colour); }
    std::optional<qint64> firstTimeAfter(qint64 after, const QColor& colour) const
    {
        for (const auto& [time, painted] : paints_)
            if (time > after && painted == colour)
                return time;
        return std::nullopt;
    }
    QString describe() const
    {
        QStringList parts;
        for (const auto& [time, painted] : paints_)
            parts << QStringLiteral("%1 at %2 ms").arg(painted.name()).arg(time);
        return QStringLiteral("painted: ") + parts.join(QStringLiteral(", "));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == panel_ && event->type() == QEvent::Paint)
            paints_.append({clock_.elapsed(), panel_->fill().value_or(QColor())});
        return false;
    }

private:
    ColourPanel* panel_;
    QElapsedTimer clock_;
    QList<std::pair<qint64, QColor>> paints_;
};

} // namespace

class ControllerTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestWindow> w;

    RecordSayController& controller() { return w->program().controller(); }
    QString colour() { return colourName(activityColour(w->program().activityDisplay().activity())); }
    QString mode() { return modeName(w->device.mode()); }

    QStringList runningTimers()
    {
        QStringList running;
        if (controller().sayDelayTimer().isRunning())
            running << QStringLiteral("TmSay");
        if (controller().sayEndTimer().isRunning())
            running << QStringLiteral("TmControlSaying");
        if (controller().delayedPlayTimer().isRunning())
            running << QStringLiteral("TmDelayPlayer");
        return running;
    }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w->window(), key, modifiers);
    }

    // Lets every handler queued up to now run, and only those: a marker
    // queued behind them runs last.
    void letQueuedHandlersRun()
    {
        bool reached = false;
        QMetaObject::invokeMethod(
            this, [&reached] { reached = true; }, Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(reached, 5000);
    }

    // The events of the transition table.
    void event(const QString& name)
    {
        if (name == QLatin1String("E"))
            key(Qt::Key_Return);
        else if (name == QLatin1String("R"))
            w->commands().record.execute();
        else if (name == QLatin1String("S"))
            w->commands().say.execute();
        else if (name == QLatin1String("P"))
            key(Qt::Key_Return, Qt::ControlModifier);
        else if (name == QLatin1String("P button"))
            QTest::mouseClick(w->window().findChild<QWidget*>(QStringLiteral("SpeedButton1")), Qt::LeftButton);
        else if (name == QLatin1String("T"))
            key(Qt::Key_End);
        else if (name == QLatin1String("say fires"))
            QTRY_VERIFY_WITH_TIMEOUT(!controller().sayDelayTimer().isRunning(), 2000);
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
        QTest::newRow("recording P button") << "recording" << "P button" << "red" << "stopped" << none;
        QTest::newRow("recording paused P button") << "recording paused" << "P button" << "red" << "recording" << none;
        QTest::newRow("saying P button") << "saying" << "P button" << "green" << "paused" << control;
        QTest::newRow("saying paused P button") << "saying paused" << "P button" << "green" << "playing" << control;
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
        w->commands().say.execute();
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
        QTest::addColumn<bool>("blackFlash");
        QTest::newRow("away from the user while idle") << "idle" << 120 << "red" << 1 << false;
        QTest::newRow("away from the user while recording") << "recording" << 120 << "red" << 2 << true;
        QTest::newRow("toward the user while recording") << "recording" << -120 << "green" << 1 << false;
        QTest::newRow("toward the user while saying") << "saying" << -120 << "green" << 1 << true;
        QTest::newRow("toward the user before any recording") << "idle" << -120 << "black" << 0 << false;
        QTest::newRow("no turn at all counts as away from the user") << "idle" << 0 << "red" << 1 << false;
    }

    void wheelNotchesWithinTheirTimerGiveOneCommand()
    {
        QFETCH(QString, state);
        QFETCH(int, delta);
        enterState(state);
        // What the main panel shows, each time it is painted.
        PaintLog painted(w->window().findChild<ColourPanel*>(QStringLiteral("PnMain")));
        QWidget* target = w->window().findChild<QWidget*>(QStringLiteral("PnRecord"));
        const QPointF at(150, 10);
        for (int notch = 0; notch < 3; ++notch) {
            QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &wheel);
        }
        // The notches started one wheel timer; once it has stopped, its tick
        // has run the command.
        QTRY_VERIFY_WITH_TIMEOUT(
            !controller().wheelRecordTimer().isRunning() && !controller().wheelSayTimer().isRunning(), 10000);
        QFETCH(QString, expectedColour);
        QCOMPARE(colour(), expectedColour);
        QFETCH(int, records);
        QCOMPARE(w->device.log.count(QStringLiteral("record")), records);
        // Repeating what runs already starts it afresh, and the window
        // shows that by turning black for at least 40 ms in between.
        QFETCH(bool, blackFlash);
        if (!blackFlash)
            return;
        const auto black = painted.firstTimeIn(idleBlack);
        QVERIFY2(black, qPrintable(painted.describe()));
        QTRY_VERIFY2_WITH_TIMEOUT(painted.firstTimeAfter(*black, colourOf(expectedColour)),
                                  qPrintable(painted.describe()), 10000);
        const auto after = painted.firstTimeAfter(*black, colourOf(expectedColour));
        QVERIFY2(*after - *black >= 40, qPrintable(painted.describe()));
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
        // The column's own corner, clear of its buttons, shows the blue.
        QCOMPARE(column->grab().toImage().pixelColor(1, 1), pauseBlue);
        event(QStringLiteral("P"));
        QTRY_VERIFY_WITH_TIMEOUT(!w->program().activityDisplay().pauseIndicatorShown(), 500);
        // Once the pause display runs, Stop is enabled only while something
        // records, plays or is paused: End does nothing when idle.
        event(QStringLiteral("T"));
        QCOMPARE(w->device.saves, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!w->commands().stop.isEnabled(), 500);
        event(QStringLiteral("T"));
        QCOMPARE(w->device.saves, 1);
        QVERIFY(!w->commands().pauseEntry.isEnabled());
    }

    // The pause display looks at the device soon after a pause command, long
    // before its regular round: a timer started with P finds the column blue
    // when it fires 60 ms later, however late the machine lets it run
    // (timers fire in the order they fall due).
    void pauseDisplayShowsThePauseSoonAfterP_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("recording") << "recording";
        QTest::newRow("saying") << "saying";
    }

    void pauseDisplayShowsThePauseSoonAfterP()
    {
        QFETCH(QString, state);
        enterState(state);
        // An earlier pause command has set the display going at its regular
        // pace; this P must still be shown soon.
        event(QStringLiteral("P"));
        event(QStringLiteral("P"));
        QTest::qWait(250);
        QVERIFY(!w->program().activityDisplay().pauseIndicatorShown());

        event(QStringLiteral("P"));
        std::optional<bool> shown;
        QTimer::singleShot(60, Qt::PreciseTimer, this,
                           [&] { shown = w->program().activityDisplay().pauseIndicatorShown(); });
        QTRY_VERIFY(shown.has_value());
        QVERIFY2(*shown, "the pause was not shown within 60 ms of P");
    }

    // The end of a playback turns the window black at the next look of the
    // say's own check: the look after the one that still saw it playing
    // comes before a 60 ms timer started at that moment.
    void windowTurnsBlackSoonAfterThePlaybackEnds()
    {
        enterState(QStringLiteral("saying"));
        std::optional<QString> colourAtTimeout;
        w->device.afterModeQuery = [&] {
            w->device.afterModeQuery = nullptr;
            w->device.finishPlayback();
            QTimer::singleShot(60, Qt::PreciseTimer, this, [&] { colourAtTimeout = colour(); });
        };
        QTRY_VERIFY(colourAtTimeout.has_value());
        QCOMPARE(*colourAtTimeout, QStringLiteral("black"));
    }

    // What the learner sees on the screen: the whole window behind the
    // buttons in the recorder's colour, the pause column blue while paused.
    void screenShowsTheStateInItsColours_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QColor>("column");
        const QColor red(255, 0, 0), green(0, 128, 0), black(0, 0, 0), blue(0, 0, 255);
        QTest::newRow("idle") << "idle" << black << black;
        QTest::newRow("recording") << "recording" << red << red;
        QTest::newRow("recording paused") << "recording paused" << red << blue;
        QTest::newRow("say pending") << "say pending" << green << green;
        QTest::newRow("saying") << "saying" << green << green;
        QTest::newRow("saying paused") << "saying paused" << green << blue;
        QTest::newRow("idle after a say") << "idle after a say" << black << black;
    }

    void screenShowsTheStateInItsColours()
    {
        QFETCH(QString, state);
        enterState(state);
        // Bare spots, away from buttons and check boxes: right of "Record",
        // and the left edge of the pause column.
        auto* band = w->window().findChild<QWidget*>(QStringLiteral("PnRecord"));
        auto* pauseColumn = w->window().findChild<QWidget*>(QStringLiteral("pnPause"));
        const QPoint inBand = band->mapToGlobal(QPoint(band->width() - 4, band->height() / 2));
        const QPoint inColumn = pauseColumn->mapToGlobal(QPoint(2, pauseColumn->height() - 30));
        const auto onScreen = [](const QPoint& at) {
            return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage().pixelColor(0, 0);
        };
        QFETCH(QColor, window);
        QFETCH(QColor, column);
        QTRY_COMPARE(onScreen(inBand), window);
        QTRY_COMPARE(onScreen(inColumn), column);
    }

    // Every recording starts from a fresh 50-byte WAV file: 16-bit mono
    // PCM at 44,100 samples a second, holding three silent samples.
    void recordingStartsFromTheTemplateFile_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("first recording") << "idle";
        QTest::newRow("a recording saved before") << "idle after a stop";
        QTest::newRow("recording anew") << "recording";
    }

    void recordingStartsFromTheTemplateFile()
    {
        QFETCH(QString, state);
        if (state == QLatin1String("idle after a stop")) {
            enterState(QStringLiteral("recording"));
            QFile planted(w->scratchRecording());
            QVERIFY(planted.open(QIODevice::WriteOnly | QIODevice::Truncate));
            planted.write(QByteArray(5000, 'x')); // what a save would have left
            planted.close();
            event(QStringLiteral("T"));
        } else {
            enterState(state);
        }
        w->commands().record.execute();
        QCOMPARE(mode(), QStringLiteral("recording"));
        const QByteArray expected =
            QByteArray::fromHex("52494646 2A000000 57415645 666D7420 10000000 0100 0100 44AC0000 88580100 0200 1000 "
                                "64617461 06000000 000000000000");
        QCOMPARE(expected.size(), 50);
        QFile scratch(w->scratchRecording());
        QVERIFY(scratch.open(QIODevice::ReadOnly));
        QCOMPARE(scratch.readAll(), expected);
    }

    // The tooltip that a rest of the mouse on the named panel brings.
    QString tooltipOver(const QString& panelName)
    {
        QToolTip::hideText();
        auto* panel = w->window().findChild<QWidget*>(panelName);
        if (!panel)
            return QStringLiteral("<no panel %1>").arg(panelName);
        const QPoint at(2, 2);
        QHelpEvent rest(QEvent::ToolTip, at, panel->mapToGlobal(at));
        QApplication::sendEvent(panel, &rest);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }

    // The commands of the take and the pause that are enabled now.
    QStringList takeCommandsEnabled()
    {
        QStringList enabled;
        for (const char* name : {"Say1", "Save0", "Save1", "Pause1", "Pause000"})
            if (w->command(name).isEnabled())
                enabled << QString::fromLatin1(name);
        return enabled;
    }

    void failuresOfARecordAreShownAndLeaveNoTake_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("afterATake");
        QTest::newRow("the sound system refuses") << "refuse"
                                                  << "no input device" << false;
        QTest::newRow("the sound system refuses the next take") << "refuse"
                                                                << "no input device" << true;
        QTest::newRow("the sound system refuses without a reason")
            << "refuse without a reason"
            << "No sound input could be opened: is a sound server (PipeWire or PulseAudio) running?\n"
               "(Unknown error code)"
            << false;
        QTest::newRow("the device cannot open the file") << "open"
                                                         << "busy" << true;
        QTest::newRow("the scratch file cannot be created") << "scratch"
                                                            << "Cannot create file \"%1\". File exists" << false;
    }

    void failuresOfARecordAreShownAndLeaveNoTake()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        QFETCH(bool, afterATake);
        if (afterATake) {
            enterState(QStringLiteral("recording"));
            event(QStringLiteral("T"));
        }
        if (failure == QLatin1String("refuse"))
            w->device.recordRefusal = QStringLiteral("no input device");
        else if (failure == QLatin1String("refuse without a reason"))
            w->device.refuseRecordWithoutReason = true;
        else if (failure == QLatin1String("open"))
            w->device.openFailure = QStringLiteral("busy");
        else
            QVERIFY(QDir().mkpath(w->scratchRecording()));
        w->device.log.clear();
        event(QStringLiteral("E"));
        if (message.contains(QLatin1String("%1")))
            message = message.arg(w->scratchRecording());
        // Shown once; idle as at start, with the device closed and nothing
        // to say, save or pause: a take the sound system never made.
        QCOMPARE(w->reporter.errors, QStringList{message});
        QCOMPARE(colour(), QStringLiteral("black"));
        QCOMPARE(mode(), QStringLiteral("closed"));
        QCOMPARE(takeCommandsEnabled(), QStringList());
        QCOMPARE(runningTimers(), QStringList());
        if (failure == QLatin1String("scratch"))
            QVERIFY(!w->device.log.contains(QStringLiteral("open")));
        // Save, say and pause do nothing now.
        w->device.log.clear();
        key(Qt::Key_S, Qt::ControlModifier);
        for (const char* name : {"Save0", "Save1", "Say1", "Pause1", "Pause000"})
            QVERIFY2(!w->command(name).execute(), name);
        QTest::qWait(700); // a say would have fired by now
        QCOMPARE(w->device.log, QStringList());
        QCOMPARE(colour(), QStringLiteral("black"));
        QCOMPARE(w->reporter.errors.size(), 1);

        // Once the cause is gone, Enter records as usual.
        w->device.recordRefusal.clear();
        w->device.refuseRecordWithoutReason = false;
        w->device.openFailure.clear();
        QVERIFY(QDir().rmdir(w->scratchRecording()) || failure != QLatin1String("scratch"));
        event(QStringLiteral("E"));
        QCOMPARE(colour(), QStringLiteral("red"));
        QCOMPARE(mode(), QStringLiteral("recording"));
        QCOMPARE(takeCommandsEnabled(), (QStringList{"Say1", "Save0", "Save1", "Pause1", "Pause000"}));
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
                    &w->window(), [this] { w->program().toggleRecordSay(); }, Qt::QueuedConnection);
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

    // The state in words on the coloured panel, for screen readers and for
    // eyes that do not tell red from green.
    void stateIsSaidInWords_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        const QString idle = QStringLiteral("Idle: nothing is recorded or played");
        const QString recording = QStringLiteral("Recording: Enter stops and plays it back");
        const QString saying = QStringLiteral("Saying: the recording is played back");
        const QString paused = QStringLiteral("Paused: press the pause button or Ctrl+Enter to go on");
        QTest::newRow("idle") << "idle"
                              << "Idle" << idle;
        QTest::newRow("recording") << "recording"
                                   << "Recording" << recording;
        QTest::newRow("recording paused") << "recording paused"
                                          << "Paused" << paused;
        QTest::newRow("say pending") << "say pending"
                                     << "Saying" << saying;
        QTest::newRow("saying") << "saying"
                                << "Saying" << saying;
        QTest::newRow("saying paused") << "saying paused"
                                       << "Paused" << paused;
        QTest::newRow("idle after a say") << "idle after a say"
                                          << "Idle" << idle;
    }

    void stateIsSaidInWords()
    {
        QFETCH(QString, state);
        QFETCH(QString, name);
        QFETCH(QString, description);
        enterState(state);
        const QWidget* panel = w->window().findChild<QWidget*>(QStringLiteral("PnMain"));
        QVERIFY(panel);
        // The pause indicator comes with the pause display's next tick.
        QTRY_COMPARE_WITH_TIMEOUT(panel->accessibleName(), name, 1000);
        QCOMPARE(panel->accessibleDescription(), description);
        // The tooltip over the bare coloured area beside the buttons.
        QCOMPARE(tooltipOver(QStringLiteral("PnRecord")), description);
        QCOMPARE(tooltipOver(QStringLiteral("pnPause")), description);
        // The panel's hint, which translation files hold, stays its own.
        QCOMPARE(panel->toolTip(), QString());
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

    void aRecordingFailingAfterItStartedIsShown_data()
    {
        QTest::addColumn<SoundDevice::CaptureLeft>("left");
        QTest::addColumn<QString>("expectedColour");
        QTest::addColumn<QString>("expectedMode");
        QTest::addColumn<QStringList>("enabled");
        QTest::newRow("refused before any sound: idle, no take") << SoundDevice::CaptureLeft::Nothing << "black"
                                                                 << "closed" << QStringList();
        // Cut short: what came is kept, as a paused recording that a pause
        // command may continue and a save may keep.
        QTest::newRow("lost after some sound: the take stays")
            << SoundDevice::CaptureLeft::Sound << "red"
            << "stopped" << QStringList{"Say1", "Save0", "Save1", "Pause1", "Pause000"};
    }

    void aRecordingFailingAfterItStartedIsShown()
    {
        QFETCH(SoundDevice::CaptureLeft, left);
        QFETCH(QString, expectedColour);
        QFETCH(QString, expectedMode);
        QFETCH(QStringList, enabled);
        enterState(QStringLiteral("recording"));
        w->device.failCapture(
            QStringLiteral("No sound input could be opened: is a sound server (PipeWire or PulseAudio) running?"),
            left);
        QCOMPARE(w->reporter.errors.size(), 1);
        // A refusal turns the recorder idle from a queued handler: the
        // colour counts once it has run.
        letQueuedHandlersRun();
        QCOMPARE(colour(), expectedColour);
        QCOMPARE(mode(), expectedMode);
        QCOMPARE(takeCommandsEnabled(), enabled);
        QCOMPARE(w->reporter.errors.size(), 1);
    }

    void aRefusalHeardLateLeavesANewRecordingAlone()
    {
        // The refusal of the last recording reaches the recorder while the
        // learner has started another: the new one goes on.
        enterState(QStringLiteral("recording"));
        w->device.failCapture(QStringLiteral("refused"), SoundDevice::CaptureLeft::Nothing);
        event(QStringLiteral("R"));
        QCoreApplication::processEvents();
        QCOMPARE(colour(), QStringLiteral("red"));
        QCOMPARE(mode(), QStringLiteral("recording"));
        QCOMPARE(takeCommandsEnabled(), (QStringList{"Say1", "Save0", "Save1", "Pause1", "Pause000"}));
    }

    void aRefusalDuringTheSayDelayLeavesTheNextGestureAlone()
    {
        // The recording is refused while the say that ends it waits for its
        // delay; a new say comes before the refusal is handled. The learner
        // has moved on: the new say goes ahead with the take's commands.
        enterState(QStringLiteral("say pending"));
        w->device.failCapture(QStringLiteral("refused"), SoundDevice::CaptureLeft::Nothing);
        w->device.log.clear();
        QVERIFY(w->commands().say.execute());
        letQueuedHandlersRun();
        QCOMPARE(colour(), QStringLiteral("green"));
        QCOMPARE(mode(), QStringLiteral("stopped"));
        QCOMPARE(runningTimers(), QStringList{"TmSay"});
        QCOMPARE(takeCommandsEnabled(), (QStringList{"Say1", "Save0", "Save1", "Pause1", "Pause000"}));
        QVERIFY(!w->device.log.contains(QStringLiteral("close")));
        event(QStringLiteral("say fires"));
        QCOMPARE(mode(), QStringLiteral("playing"));
        QCOMPARE(w->reporter.errors, QStringList{"refused"});
    }

    void aRefusalFollowedByThePauseButtonKeepsRecording()
    {
        // The pause button after a refusal records again before the refusal
        // is handled: the device is in use again, and stays so.
        enterState(QStringLiteral("recording"));
        w->device.failCapture(QStringLiteral("refused"), SoundDevice::CaptureLeft::Nothing);
        QVERIFY(w->commands().pause.execute());
        QCOMPARE(mode(), QStringLiteral("recording"));
        letQueuedHandlersRun();
        QCOMPARE(colour(), QStringLiteral("red"));
        QCOMPARE(mode(), QStringLiteral("recording"));
        QCOMPARE(takeCommandsEnabled(), (QStringList{"Say1", "Save0", "Save1", "Pause1", "Pause000"}));
        QCOMPARE(w->reporter.errors, QStringList{"refused"});
    }

    // The program itself receives message 1024, as built for the desktop.
    void messageFromAnotherProgramActsAsEnter()
    {
        const auto send = [] {
            QCOMPARE(runMessageTool({QStringLiteral("TFormCorvantis"), QStringLiteral("1024"), QStringLiteral("5"),
                                     QStringLiteral("6")},
                                    5000),
                     0);
        };
        send();
        QTRY_COMPARE_WITH_TIMEOUT(colour(), QStringLiteral("red"), 2000);
        QCOMPARE(mode(), QStringLiteral("recording"));
        send();
        QTRY_COMPARE_WITH_TIMEOUT(colour(), QStringLiteral("green"), 2000);
        QTRY_COMPARE_WITH_TIMEOUT(mode(), QStringLiteral("playing"), 2000);
    }
};

QTEST_MAIN(ControllerTest)
#include "tst_controller.moc"
