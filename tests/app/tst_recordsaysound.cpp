// Record and say with real sound, as a learner does it: sound is played into
// the test desktop's speaker (which the microphone hears), the recorder is
// driven by its keys, and what it plays back and saves is compared, by the
// tones heard in it, with what was played in.

#include "SpeakerMonitor.h"
#include "TestWindow.h"
#include "ToneSignal.h"
#include "WavFixture.h"
#include "recorder/Activity.h"
#include "recorder/ActivityDisplay.h"
#include "sound/pulse/PulseSoundDevice.h"
#include "ui/AfterFirstFrame.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <sndfile.h>

using namespace corvantis;
using namespace corvantis::test;

namespace {

// How the say is asked for: Enter while the sentence is recorded, or the
// say key after End has stopped and saved the recording.
enum class SayAsked { EnterWhileRecording, SayAfterStop };

// The frequencies of the stretches heard, quiet (0) included.
QList<int> frequencies(const QList<ToneSegment>& segments)
{
    QList<int> result;
    for (const ToneSegment& segment : segments)
        result << segment.frequency;
    return result;
}

QString describe(const QList<ToneSegment>& segments)
{
    QStringList parts;
    for (const ToneSegment& segment : segments)
        parts << QStringLiteral("%1 Hz %2 ms").arg(segment.frequency).arg(segment.milliseconds);
    return parts.join(QStringLiteral(", "));
}

// Whether the monitor has heard the tone for at least the given time.
bool heardFor(SpeakerMonitor& monitor, int frequency, int milliseconds)
{
    const Samples heard = monitor.heardSoFar();
    const auto onset = toneOnset(heard, frequency);
    return onset && toneOnset(heard, frequency, *onset + samplesIn(milliseconds));
}

// How long after a say is asked for the playback may come out of the
// speaker beyond the say's own delay: starting the stream and filling its
// buffer, the server's latency and the monitor's 20 ms deliveries. Measured
// here at 15 to 100 ms, with two or three busy loops on two cores.
constexpr int kSoundPathMs = 250;

// The most of a take that may be missing at its start when a recording is
// asked for before the sound server has been reached: connecting, and the
// capture stream's start.
constexpr int kCaptureStartMs = 150;

} // namespace

class RecordSaySoundTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PulseSoundDevice> device;
    std::unique_ptr<TestWindow> w;

    Activity activity() { return w->program().activityDisplay().activity(); }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    void play(const Samples& sound)
    {
        QString error;
        QVERIFY2(playIntoSpeaker(sound, &error), qPrintable(error));
    }

    // The scratch recording as saved by End, once the device is closed (the
    // save may wait for the end of the take).
    SoundFile savedRecording()
    {
        key(Qt::Key_End);
        if (!QTest::qWaitFor([this] { return device->mode() == PlayerMode::NotReady; }, 5000))
            return {};
        return readSoundFile(w->scratchRecording());
    }

private slots:
    void init()
    {
        device = std::make_unique<PulseSoundDevice>();
        w = std::make_unique<TestWindow>(QStringLiteral("corvantis"), device.get());
        w->showActive();
    }

    void cleanup()
    {
        w.reset();
        device.reset();
    }

    void enterRecordsAndEnterPlaysBack()
    {
        SpeakerMonitor monitor;
        QString error;
        QVERIFY2(monitor.start(&error), qPrintable(error));

        key(Qt::Key_Return);
        QCOMPARE(activity(), Activity::Recording);
        play(joined({tone(700, 600), silence(100)}));
        key(Qt::Key_Return);
        QCOMPARE(activity(), Activity::Saying);
        // The say waits 600 ms, plays about 800 ms, and the window turns
        // black when the playback has ended.
        QTRY_COMPARE_WITH_TIMEOUT(device->mode(), PlayerMode::Playing, 3000);
        QCOMPARE(activity(), Activity::Saying);
        QTRY_COMPARE_WITH_TIMEOUT(activity(), Activity::Idle, 5000);
        QCOMPARE(device->mode(), PlayerMode::Stopped);
        QTest::qWait(100);

        // The speaker heard the sentence, then the recorder saying it again.
        const auto heard = toneSegments(monitor.stop(), {700});
        QVERIFY2(frequencies(heard) == (QList<int>{700, 0, 700}), qPrintable(describe(heard)));
        for (const ToneSegment& segment : heard)
            if (segment.frequency == 700)
                QVERIFY2(qAbs(segment.milliseconds - 600) <= 60, qPrintable(describe(heard)));
        QVERIFY2(w->reporter.errors.isEmpty(), qPrintable(w->reporter.errors.join('\n')));

        // End saves the recording as a 16-bit mono 44.1 kHz WAV file.
        const SoundFile saved = savedRecording();
        QVERIFY(saved.readable);
        QCOMPARE(saved.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        QCOMPARE(saved.channels, 1);
        QCOMPARE(saved.rate, 44100);
        const auto kept = toneSegments(saved.samples, {700});
        QVERIFY2(toneSequence(kept) == QList<int>{700}, qPrintable(describe(kept)));
        QVERIFY2(qAbs(toneMilliseconds(kept, 700) - 600) <= 60, qPrintable(describe(kept)));
    }

    // The say waits 600 ms from the moment it is asked for, and a say that
    // finds the recording stopped and saved waits 50 ms more to open it.
    // Measured on the speaker's monitor: the moment of the say is at the
    // latest where the monitor has got to just before it, and the playback
    // starts where the replayed tone begins less its place in the recording.
    void sayBeginsAfterItsDelay_data()
    {
        QTest::addColumn<SayAsked>("how");
        QTest::addColumn<int>("delayMs");
        QTest::newRow("Enter while recording") << SayAsked::EnterWhileRecording << 600;
        QTest::newRow("Say after the recording was stopped") << SayAsked::SayAfterStop << 650;
    }

    void sayBeginsAfterItsDelay()
    {
        QFETCH(SayAsked, how);
        QFETCH(int, delayMs);
        SpeakerMonitor monitor;
        QString error;
        QVERIFY2(monitor.start(&error), qPrintable(error));

        key(Qt::Key_Return);
        play(joined({tone(700, 300), silence(50)}));
        if (how == SayAsked::SayAfterStop)
            key(Qt::Key_End);
        const auto askedAt = static_cast<std::int64_t>(monitor.heardSoFar().size());
        if (how == SayAsked::EnterWhileRecording)
            key(Qt::Key_Return);
        else
            key(Qt::Key_Plus, Qt::KeypadModifier);
        QCOMPARE(activity(), Activity::Saying);
        QTRY_COMPARE_WITH_TIMEOUT(activity(), Activity::Idle, 5000);
        const Samples heard = monitor.stop();
        const SoundFile played = savedRecording();
        QVERIFY(played.readable);

        const auto inRecording = toneOnset(played.samples, 700);
        const auto playedIn = toneOnset(heard, 700);
        QVERIFY(inRecording && playedIn);
        const auto replayed = toneOnset(heard, 700, *playedIn + samplesIn(400));
        QVERIFY2(replayed, "the recording was not heard again");
        const std::int64_t playbackStart = *replayed - *inRecording;
        const auto measuredMs = static_cast<int>((playbackStart - askedAt) * 1000 / kRate);
        qInfo("playback began %d ms after the say was asked for", measuredMs);
        // 20 ms: the two onsets, each to within one 10 ms window.
        QVERIFY2(measuredMs >= delayMs - 20 && measuredMs <= delayMs + kSoundPathMs,
                 qPrintable(QStringLiteral("%1 ms").arg(measuredMs)));
    }

    void pauseDuringARecordingLeavesThePauseOut()
    {
        key(Qt::Key_Return);
        play(tone(500, 400));
        key(Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(activity(), Activity::Recording);
        play(tone(1500, 400)); // said while paused: not to be kept
        key(Qt::Key_Return, Qt::ControlModifier);
        play(joined({tone(900, 400), silence(50)}));
        const SoundFile saved = savedRecording();
        QVERIFY(saved.readable);
        const auto kept = toneSegments(saved.samples, {500, 900, 1500});
        QVERIFY2(toneSequence(kept) == (QList<int>{500, 900}), qPrintable(describe(kept)));
        QVERIFY2(qAbs(toneMilliseconds(kept, 500) - 400) <= 60, qPrintable(describe(kept)));
        QVERIFY2(qAbs(toneMilliseconds(kept, 900) - 400) <= 60, qPrintable(describe(kept)));
    }

    void pauseDuringAPlaybackContinuesWhereItStopped()
    {
        key(Qt::Key_Return);
        play(joined({tone(500, 600), tone(900, 600), silence(50)}));
        SpeakerMonitor monitor;
        QString error;
        QVERIFY2(monitor.start(&error), qPrintable(error));
        key(Qt::Key_Return);
        // Pause once the first tone is really being heard, however long the
        // sound takes to come out on a busy machine.
        QTRY_VERIFY_WITH_TIMEOUT(heardFor(monitor, 500, 100), 5000);
        key(Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(device->mode(), PlayerMode::Paused);
        QTRY_VERIFY_WITH_TIMEOUT(w->program().activityDisplay().pauseIndicatorShown(), 1000);
        QTest::qWait(700);
        QCOMPARE(activity(), Activity::Saying);
        key(Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(device->mode(), PlayerMode::Playing);
        QTRY_COMPARE_WITH_TIMEOUT(activity(), Activity::Idle, 5000);
        QTest::qWait(100);

        // Heard: part of the first tone, a pause, the rest of it and the
        // second tone; started again from the beginning, the first tone
        // would be heard for longer than it lasts.
        const auto heard = toneSegments(monitor.stop(), {500, 900});
        QVERIFY2(frequencies(heard) == (QList<int>{500, 0, 500, 900}), qPrintable(describe(heard)));
        QVERIFY2(heard[1].milliseconds >= 500, qPrintable(describe(heard)));
        QVERIFY2(qAbs(toneMilliseconds(heard, 500) - 600) <= 80, qPrintable(describe(heard)));
        QVERIFY2(qAbs(toneMilliseconds(heard, 900) - 600) <= 80, qPrintable(describe(heard)));
    }

    // A recording that reaches the longest a recording may last (two hours
    // in the program, two seconds here) stops there and keeps what it has;
    // the learner is told once, and the take can be said and saved.
    void enterInTheFirstFrameRecordsFromThePress()
    {
        // As the program starts: the sound server is not reached before
        // the window appears. A tone that began before then goes on; Enter
        // comes in the window's first frame, End 1.5 s later, and the take
        // holds the tone from its first sample, as long as the time between
        // the two keys but for the time a capture stream takes to start.
        cleanup();
        device = std::make_unique<PulseSoundDevice>(recording::kMaxSamples, PulseSoundDevice::Connect::WhenAsked);
        w = std::make_unique<TestWindow>(QStringLiteral("corvantis"), device.get());

        SpeakerMonitor monitor;
        QString error;
        QVERIFY2(monitor.start(&error), qPrintable(error));
        // The whole tone goes into the server at once: a stream run dry on a
        // busy machine would put gaps into it.
        const Samples sound = tone(700, 4000);
        QProcess pacat;
        pacat.start(QStringLiteral("pacat"),
                    {QStringLiteral("--playback"), QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                     QStringLiteral("--rate=44100"), QStringLiteral("--channels=1"),
                     QStringLiteral("--latency-msec=4100"), QStringLiteral("-d"), QStringLiteral("speaker")});
        QVERIFY(pacat.waitForStarted(5000));
        pacat.write(reinterpret_cast<const char*>(sound.data()),
                    static_cast<qint64>(sound.size() * sizeof(std::int16_t)));
        pacat.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(heardFor(monitor, 700, 100), 5000);

        QElapsedTimer sinceEnter;
        const AfterFirstFrame enterInFirstFrame(w->window(), [this, &sinceEnter] {
            sinceEnter.start();
            QTest::keyClick(&w->window(), Qt::Key_Return);
        });
        w->showActive();
        QTRY_VERIFY_WITH_TIMEOUT(enterInFirstFrame.done(), 5000);
        QCOMPARE(activity(), Activity::Recording);
        QTest::qWait(1500);
        const qint64 betweenKeysMs = sinceEnter.elapsed();
        const SoundFile take = savedRecording();
        QVERIFY(pacat.waitForFinished(10000));

        QVERIFY(take.readable);
        const qint64 takeMs = static_cast<qint64>(take.samples.size()) * 1000 / 44100;
        const auto onset = toneOnset(take.samples, 700);
        QVERIFY2(onset && *onset <= samplesIn(20), qPrintable(describe(toneSegments(take.samples, {700}))));
        QCOMPARE(frequencies(toneSegments(take.samples, {700})), QList<int>{700});
        // Reaching the server and starting the capture stream: measured
        // here at 20 to 60 ms; a capture that waits for anything later (the
        // connection made after the first frame, a timer) loses more.
        QVERIFY2(takeMs >= betweenKeysMs - kCaptureStartMs,
                 qPrintable(QStringLiteral("take %1 ms, keys %2 ms apart").arg(takeMs).arg(betweenKeysMs)));
        QVERIFY(takeMs <= betweenKeysMs + 50);
    }

    // A say into an output that plays nothing (suspended by the server, as
    // PulseAudio does on request) ends after a few seconds with a message;
    // the take stays, and once the output plays again Say plays it.
    void sayIntoASuspendedOutputEnds()
    {
        // PipeWire's sinks take sound on while suspended (null, remap and
        // pipe sinks alike): that server cannot make an output play nothing
        // on request, so the case runs on PulseAudio only.
        if (qgetenv("CORVANTIS_SOUND") == "pipewire")
            QSKIP("a suspended sink still takes sound on PipeWire: no output that plays nothing to say into");
        key(Qt::Key_Return);
        play(joined({tone(700, 400), silence(50)}));
        const SoundFile before = savedRecording();
        QVERIFY(before.readable && !before.samples.empty());

        const auto suspend = [](bool on) {
            QProcess pactl;
            pactl.start(QStringLiteral("pactl"), {QStringLiteral("suspend-sink"), QStringLiteral("speaker"),
                                                  QString::fromLatin1(on ? "1" : "0")});
            return pactl.waitForFinished(5000) && pactl.exitCode() == 0;
        };
        QVERIFY(suspend(true));
        auto resume = qScopeGuard([&suspend] { suspend(false); });
        key(Qt::Key_Plus, Qt::KeypadModifier);
        QCOMPARE(activity(), Activity::Saying);
        QTRY_COMPARE_WITH_TIMEOUT(activity(), Activity::Idle, 8000);
        QTRY_COMPARE_WITH_TIMEOUT(w->reporter.errors.size(), 1, 2000);
        QVERIFY2(w->reporter.errors.first().startsWith(QStringLiteral("The sound output plays nothing")),
                 qPrintable(w->reporter.errors.first()));

        resume.dismiss();
        QVERIFY(suspend(false));
        SpeakerMonitor monitor;
        QString error;
        QVERIFY2(monitor.start(&error), qPrintable(error));
        key(Qt::Key_Plus, Qt::KeypadModifier);
        QTRY_COMPARE_WITH_TIMEOUT(activity(), Activity::Idle, 8000);
        QTest::qWait(100);
        const auto heard = toneSegments(monitor.stop(), {700});
        QVERIFY2(toneSequence(heard) == QList<int>{700}, qPrintable(describe(heard)));
        QCOMPARE(w->reporter.errors.size(), 1);
    }

    // A microphone that delivers nothing at all (suspended by the server):
    // the window stays red and recording goes on, with a hint on the
    // coloured panel after about 1.5 s, in the window's words for it and
    // without a message box; it goes once sound comes again (here: the
    // silent source goes away and the recording moves to the mic).
    // The silent source is the test's own: a source once suspended stays
    // silent for good on PipeWire, and the mic serves every later test.
    void silentInputIsHinted()
    {
        const auto pactl = [](const QStringList& arguments, QByteArray* output = nullptr) {
            QProcess process;
            process.start(QStringLiteral("pactl"), arguments);
            const bool ok = process.waitForFinished(5000) && process.exitCode() == 0;
            if (output)
                *output = process.readAllStandardOutput().trimmed();
            return ok;
        };
        QByteArray module;
        QVERIFY(pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                       QStringLiteral("master=speaker.monitor"), QStringLiteral("source_name=silentmic")},
                      &module));
        auto unload = qScopeGuard([&pactl, &module] {
            pactl({QStringLiteral("set-default-source"), QStringLiteral("mic")});
            pactl({QStringLiteral("unload-module"), QString::fromLatin1(module)});
        });
        QVERIFY(pactl({QStringLiteral("set-default-source"), QStringLiteral("silentmic")}));
        const auto suspend = [&pactl](const char* on) {
            return pactl({QStringLiteral("suspend-source"), QStringLiteral("silentmic"), QString::fromLatin1(on)});
        };
        // PulseAudio keeps a suspended source silent until it is resumed.
        // PipeWire wakes a suspended source for a recording, but one that
        // was suspended and resumed delivers nothing from then on.
        const bool pipewire = qgetenv("CORVANTIS_SOUND") == "pipewire";
        if (pipewire) {
            QVERIFY(suspend("1"));
            QVERIFY(suspend("0"));
        }

        QWidget* panel = w->window().findChild<QWidget*>(QStringLiteral("PnMain"));
        QVERIFY(panel);
        const Command& noSound = w->command("StateNoSound0");
        key(Qt::Key_Return);
        QCOMPARE(activity(), Activity::Recording);
        if (!pipewire)
            QVERIFY(suspend("1"));
        QTest::qWait(1000);
        QCOMPARE(panel->accessibleName(), w->command("StateRecording0").caption());
        QTRY_COMPARE_WITH_TIMEOUT(panel->accessibleName(), noSound.caption(), 3000);
        QCOMPARE(panel->accessibleDescription(), noSound.hint());
        QCOMPARE(activity(), Activity::Recording);
        QCOMPARE(device->mode(), PlayerMode::Recording);
        QVERIFY2(w->reporter.errors.isEmpty(), qPrintable(w->reporter.errors.join(u'|')));

        unload.dismiss();
        QVERIFY(pactl({QStringLiteral("set-default-source"), QStringLiteral("mic")}));
        QVERIFY(pactl({QStringLiteral("unload-module"), QString::fromLatin1(module)}));
        QTRY_COMPARE_WITH_TIMEOUT(panel->accessibleName(), w->command("StateRecording0").caption(), 5000);
        play(joined({tone(700, 300), silence(50)}));
        const SoundFile saved = savedRecording();
        QVERIFY(saved.readable);
        QCOMPARE(toneSequence(toneSegments(saved.samples, {700})), QList<int>{700});
        QVERIFY2(w->reporter.errors.isEmpty(), qPrintable(w->reporter.errors.join(u'|')));
    }

    void recordingStopsAtTheLongest()
    {
        constexpr std::int64_t longest = samplesIn(2000);
        w.reset();
        device = std::make_unique<PulseSoundDevice>(longest);
        w = std::make_unique<TestWindow>(QStringLiteral("corvantis"), device.get());
        w->showActive();

        key(Qt::Key_Return);
        QCOMPARE(activity(), Activity::Recording);
        QTRY_VERIFY_WITH_TIMEOUT(!w->reporter.errors.isEmpty(), 20000);
        QCOMPARE(w->reporter.errors.size(), 1);
        QVERIFY2(w->reporter.errors.first().startsWith(
                     QStringLiteral("The recording reached the longest a recording may last")),
                 qPrintable(w->reporter.errors.first()));
        QCOMPARE(device->recordingLength(), longest);

        // Enter says the take; the window turns black when it has been said.
        key(Qt::Key_Return);
        QCOMPARE(activity(), Activity::Saying);
        QTRY_COMPARE_WITH_TIMEOUT(activity(), Activity::Idle, 10000);
        const SoundFile saved = savedRecording();
        QVERIFY(saved.readable);
        QCOMPARE(std::int64_t(saved.samples.size()), longest);
        QVERIFY2(w->reporter.errors.size() == 1, qPrintable(w->reporter.errors.join(u'|')));
    }
};

QTEST_MAIN(RecordSaySoundTest)
#include "tst_recordsaysound.moc"
