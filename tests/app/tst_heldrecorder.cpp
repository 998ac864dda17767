// The real program, held up as a busy machine holds it up (stopped with
// SIGSTOP, continued with SIGCONT, from here), between a key and the moment
// it gets round to ending the recording: the take still ends where the key
// said, with all the sound up to there. Sound is played into the private
// desktop's speaker, which the microphone hears; keys reach the program as
// window messages (1024, the record/say toggle) and from xdotool.

#include "RecorderProgram.h"
#include "SpeakerMonitor.h"
#include "ToneSignal.h"
#include "WavFixture.h"
#include "XProbe.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <array>

#include <signal.h>

using namespace corvantis;
using namespace corvantis::test;

namespace {

constexpr std::array<int, 3> kBlack{0, 0, 0};
constexpr std::array<int, 3> kRed{255, 0, 0};
constexpr std::array<int, 3> kGreen{0, 128, 0};

// The tone that is sounding when the say is asked for, and goes on into
// the 600 ms that the recording lasts after it.
constexpr int kBurstHz = 1000;
constexpr int kBurstMs = 600;
// How much of it has been heard when the say is asked for.
constexpr int kBurstBeforeKeyMs = 150;
// How long the program is held up.
constexpr int kHeldMs = 1500;
// The recording's tail after the say's key.
constexpr int kTailMs = 600;
// What a take may lack at its start: the capture stream's start after the
// first key (measured at 20 to 60 ms).
constexpr int kCaptureStartMs = 150;

QString describe(const QList<ToneSegment>& segments)
{
    QStringList parts;
    for (const ToneSegment& segment : segments)
        parts << QStringLiteral("%1 Hz %2 ms").arg(segment.frequency).arg(segment.milliseconds);
    return parts.join(QStringLiteral(", "));
}

bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool heardFor(SpeakerMonitor& monitor, int frequency, int milliseconds)
{
    const Samples heard = monitor.heardSoFar();
    const auto onset = toneOnset(heard, frequency);
    return onset && toneOnset(heard, frequency, *onset + samplesIn(milliseconds));
}

} // namespace

class HeldRecorderTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(x.isConnected(), "no X server: run the tests inside scripts/with-desktop");
        QVERIFY2(run(QStringLiteral("pactl"), {QStringLiteral("info")}), "no sound server");
    }

    // Enter records; a tone sounds; Enter asks for the say while the tone
    // is still sounding; the program is stopped for 1.5 s at once, then
    // continued. The take holds the whole tone, then quiet up to 600 ms
    // after the second Enter, and as much before it as the keys were apart.
    void sayAfterAHoldUpKeepsTheTail()
    {
        RecorderInstallation installation;
        QProcess recorder;
        recorder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const xcb_window_t window = startAndWaitForWindow(installation, recorder, x);
        QVERIFY(window != XCB_WINDOW_NONE);
        const auto pid = static_cast<pid_t>(recorder.processId());
        bool held = false;
        const auto release = qScopeGuard([&] {
            if (held)
                ::kill(pid, SIGCONT);
            if (recorder.state() != QProcess::NotRunning) {
                recorder.kill();
                recorder.waitForFinished(10000);
            }
        });
        const auto shown = [&] { return x.pixel(window, 145, 25); };
        QTRY_COMPARE_WITH_TIMEOUT(shown(), kBlack, 10000);

        SpeakerMonitor monitor;
        QString error;
        QVERIFY2(monitor.start(&error), qPrintable(error));
        QElapsedTimer clock;
        clock.start();
        const qint64 firstKey = clock.elapsed();
        x.sendClientMessage(window, x.atom("CORVANTIS_WINDOW_MESSAGE"), 32, {1024, 0, 0});
        QTRY_COMPARE_WITH_TIMEOUT(shown(), kRed, 10000);
        const qint64 recording = clock.elapsed();
        QTest::qWait(300);

        // The whole tone goes to the server at once: a stream that ran dry
        // would put gaps into it.
        const Samples burst = tone(kBurstHz, kBurstMs);
        QProcess pacat;
        pacat.start(QStringLiteral("pacat"),
                    {QStringLiteral("--playback"), QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                     QStringLiteral("--rate=44100"), QStringLiteral("--channels=1"),
                     QStringLiteral("--latency-msec=1000"), QStringLiteral("-d"), QStringLiteral("speaker")});
        QVERIFY(pacat.waitForStarted(5000));
        pacat.write(reinterpret_cast<const char*>(burst.data()),
                    static_cast<qint64>(burst.size() * sizeof(std::int16_t)));
        pacat.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(heardFor(monitor, kBurstHz, kBurstBeforeKeyMs), 5000);

        const qint64 secondKey = clock.elapsed();
        x.sendClientMessage(window, x.atom("CORVANTIS_WINDOW_MESSAGE"), 32, {1024, 0, 0});
        // Held up as soon as the say has been taken in, long before its
        // recording's 600 ms are over.
        QTRY_VERIFY_WITH_TIMEOUT(shown() == kGreen, 5000);
        const qint64 saying = clock.elapsed();
        QVERIFY2(saying - secondKey < kTailMs / 2,
                 qPrintable(QStringLiteral("the say showed %1 ms after its key").arg(saying - secondKey)));
        QCOMPARE(::kill(pid, SIGSTOP), 0);
        held = true;
        QTest::qWait(kHeldMs);
        QCOMPARE(::kill(pid, SIGCONT), 0);
        held = false;
        QVERIFY(pacat.state() == QProcess::NotRunning || pacat.waitForFinished(10000));

        // The say ends; End saves the take into the scratch recording.
        QTRY_COMPARE_WITH_TIMEOUT(shown(), kBlack, 20000);
        QVERIFY(
            run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                            QString::number(window), QStringLiteral("key"), QStringLiteral("End")}));
        SoundFile take;
        QTRY_VERIFY_WITH_TIMEOUT((take = readSoundFile(installation.scratch())).samples.size() > 3, 10000);
        closeRecorder(x, recorder);

        const auto takeMs = static_cast<qint64>(take.samples.size() * 1000 / kRate);
        const QList<ToneSegment> heard = toneSegments(take.samples, {kBurstHz});
        // The keys as the program saw them lie between their sending and
        // the colour that showed them.
        const qint64 leastMs = secondKey - recording + kTailMs - kCaptureStartMs;
        const qint64 mostMs = saying - firstKey + kTailMs + 100;
        qInfo("take %lld ms; keys %lld to %lld ms apart; heard: %s", takeMs, secondKey - recording, saying - firstKey,
              qPrintable(describe(heard)));
        QVERIFY2(
            takeMs >= leastMs,
            qPrintable(
                QStringLiteral("take %1 ms, at least %2 ms due: %3").arg(takeMs).arg(leastMs).arg(describe(heard))));
        QVERIFY2(takeMs <= mostMs, qPrintable(QStringLiteral("take %1 ms, at most %2 ms due").arg(takeMs).arg(mostMs)));
        // The tone whole, and quiet after it to the take's end: the sound of
        // the last 600 ms is all there.
        QVERIFY2(!heard.isEmpty() && heard.last().frequency == kBurstHz, qPrintable(describe(heard)));
        QVERIFY2(qAbs(heard.last().milliseconds - kBurstMs) <= 30, qPrintable(describe(heard)));
        const auto onset = toneOnset(take.samples, kBurstHz);
        QVERIFY(onset);
        const qint64 quietAfterMs = takeMs - *onset * 1000 / kRate - kBurstMs;
        QVERIFY2(quietAfterMs >= 100, qPrintable(QStringLiteral("%1 ms after the tone").arg(quietAfterMs)));
    }

private:
    XProbe x;
};

QTEST_MAIN(HeldRecorderTest)
#include "tst_heldrecorder.moc"
