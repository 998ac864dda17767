// The original heard before the take, with real sound: run inside
// scripts/with-desktop, whose speaker's monitor is both what the desktop
// plays and (remapped) the microphone. Utterances are played into the
// speaker with pacat, and what the recorder says is heard on the speaker's
// monitor and recognised by its tones.
#include "SpeakerMonitor.h"
#include "SpokenSentences.h"
#include "TestFiles.h"
#include "TestWindow.h"
#include "ToneSignal.h"
#include "WavFixture.h"
#include "recorder/ActivityDisplay.h"
#include "settings/ProgramOptions.h"
#include "sound/pulse/PulseSoundDevice.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <optional>
#include <vector>

using namespace corvantis;
using namespace corvantis::test;

namespace {

// The utterance heard before the recording (two tones, like two words), the
// one said into the recording, and a sound the recorder itself plays.
constexpr int kFirstWord = 440;
constexpr int kSecondWord = 660;
constexpr int kSaid = 990;
constexpr int kOwn = 1320;
// What stands in for the last of the recorder's own playback reaching the
// desktop's output after the playback has ended.
constexpr int kTail = 1760;
const QList<int> kTones = {kFirstWord, kSecondWord, kSaid, kOwn, kTail};

Samples utteranceA()
{
    return joined({tone(kFirstWord, 300), tone(kSecondWord, 300)});
}

Samples utteranceB()
{
    return tone(kSaid, 400);
}

// How many capture streams the sound server has, of every client.
int sourceOutputs()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"),
                {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")});
    if (!pactl.waitForFinished(10000) || pactl.exitCode() != 0)
        return -1;
    return static_cast<int>(pactl.readAllStandardOutput().count('\n'));
}

QString describe(const QList<ToneSegment>& segments)
{
    QStringList parts;
    for (const ToneSegment& s : segments)
        parts.append(QStringLiteral("%1 Hz %2 ms").arg(s.frequency).arg(s.milliseconds));
    return parts.join(QStringLiteral(", "));
}

// Where the first stretch of the tone begins and the last one ends, in
// milliseconds from the first sound heard.
int firstStart(const QList<ToneSegment>& segments, int frequency)
{
    int at = 0;
    for (const ToneSegment& s : segments) {
        if (s.frequency == frequency)
            return at;
        at += s.milliseconds;
    }
    return -1;
}

int lastEnd(const QList<ToneSegment>& segments, int frequency)
{
    int at = 0;
    int end = -1;
    for (const ToneSegment& s : segments) {
        at += s.milliseconds;
        if (s.frequency == frequency)
            end = at;
    }
    return end;
}

} // namespace

class HearOriginalTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void listensOnlyWhileTheOptionIsOn();
    void sentenceEndsHeardOnlyWhileAsked();
    void nothingHeardBeforeSaysTheTakeAlone();
    void ownPlaybackIsNeverTheOriginal();
    void ownPlaybacksTailIsNeverTheOriginal();
    void longStretchGivesAtMost15Seconds();
    void lateKeyTakesTheUtteranceBefore();
    void lastSentenceOverMusicIsTheOriginal_data();
    void lastSentenceOverMusicIsTheOriginal();
    void sayPlaysTheOriginalThenTheTake_data();
    void sayPlaysTheOriginalThenTheTake();
    void pauseActsOnTheWhole();
    void onePartAlone_data();
    void onePartAlone();

private:
    void play(const Samples& sound);
    // Starts listening to the speaker, plays utterance A, waits a second,
    // presses Enter: the window records, as the learner repeats after A.
    void hearAThenPressEnter(SpeakerMonitor& monitor);
    void startHearing(PulseSoundDevice& device);
    // Records the sound played into the speaker as a new take.
    void recordTake(PulseSoundDevice& device, const Samples& said);
    // Says the take from its start and returns what the speaker heard.
    QList<ToneSegment> sayAndListen(PulseSoundDevice& device);
    Samples sayAndHear(PulseSoundDevice& device);

    QTemporaryDir m_dir;
    QString m_template;
};

void HearOriginalTest::initTestCase()
{
    QVERIFY2(sourceOutputs() >= 0, "no sound server: run the tests inside scripts/with-desktop");
    QVERIFY(m_dir.isValid());
    m_template = m_dir.filePath(QStringLiteral("template.wav"));
    QVERIFY(writeWav(m_template, Samples(3, 0)));
}

void HearOriginalTest::play(const Samples& sound)
{
    QString error;
    QVERIFY2(playIntoSpeaker(sound, &error), qPrintable(error));
}

void HearOriginalTest::hearAThenPressEnter(SpeakerMonitor& monitor)
{
    QString error;
    QVERIFY2(monitor.start(&error), qPrintable(error));
    play(utteranceA());
    QTest::qWait(1000);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

void HearOriginalTest::startHearing(PulseSoundDevice& device)
{
    device.setHearOriginal(true);
    QVERIFY2(QTest::qWaitFor([&] { return device.hearsDesktop(); }, 20000), "the desktop's sound never arrived");
}

void HearOriginalTest::recordTake(PulseSoundDevice& device, const Samples& said)
{
    const QString take = m_dir.filePath(QStringLiteral("take.wav"));
    QFile::remove(take);
    QVERIFY(QFile::copy(m_template, take));
    device.setFileName(take);
    device.open();
    device.record();
    QVERIFY2(device.mode() == PlayerMode::Recording, qPrintable(device.lastError()));
    play(said);
    QTest::qWait(100);
    device.stop();
}

QList<ToneSegment> HearOriginalTest::sayAndListen(PulseSoundDevice& device)
{
    return toneSegments(sayAndHear(device), kTones);
}

Samples HearOriginalTest::sayAndHear(PulseSoundDevice& device)
{
    SpeakerMonitor monitor;
    QString error;
    if (!monitor.start(&error))
        qFatal("%s", qPrintable(error));
    device.seek(0);
    device.play();
    if (device.mode() != PlayerMode::Playing)
        qFatal("the say did not start: %s", qPrintable(device.lastError()));
    // The longest say: 15 s of original, the gap and the take. What was
    // heard is judged by the caller, also when the say did not end in time.
    static_cast<void>(QTest::qWaitFor([&] { return device.mode() != PlayerMode::Playing; }, 30000));
    QTest::qWait(250); // the monitor's own latency
    return monitor.stop();
}

// Off, nothing of the desktop's sound is listened to: the server has no
// stream of ours on the monitor. On, it has exactly one; off again, none.
void HearOriginalTest::listensOnlyWhileTheOptionIsOn()
{
    const int before = sourceOutputs();
    PulseSoundDevice device;
    device.setFileName(m_template);
    device.open();
    QTest::qWait(500);
    QCOMPARE(sourceOutputs(), before);
    QCOMPARE(device.originalBytesHeld(), std::size_t{0});

    startHearing(device);
    QCOMPARE(sourceOutputs(), before + 1);
    // 30 s of 16-bit samples, and nothing more while no original is kept.
    QCOMPARE(device.originalBytesHeld(), std::size_t{30 * 44100 * 2});

    device.setHearOriginal(false);
    QVERIFY(QTest::qWaitFor([&] { return sourceOutputs() == before; }, 10000));
    QCOMPARE(device.originalBytesHeld(), std::size_t{0});
    QVERIFY(!device.hearsDesktop());
}

// Sentence ends are listened for on the same monitor, only while a listener
// is set, with a short ring unless the original is wanted too; the moment
// reported is when the sound ended, between the tone's end and the moment
// its playing was over.
void HearOriginalTest::sentenceEndsHeardOnlyWhileAsked()
{
    using Clock = std::chrono::steady_clock;
    const int before = sourceOutputs();
    PulseSoundDevice device;
    device.setFileName(m_template);
    device.open();
    std::vector<Clock::time_point> ends;
    device.setSentenceEndListener([&](Clock::time_point heardAt) { ends.push_back(heardAt); });
    QVERIFY2(QTest::qWaitFor([&] { return device.hearsDesktop(); }, 20000), "the desktop's sound never arrived");
    QCOMPARE(sourceOutputs(), before + 1);
    QCOMPARE(device.originalBytesHeld(), std::size_t{44100 * 2}); // one second

    const auto started = Clock::now();
    play(joined({utteranceA(), silence(50)})); // 600 ms of sound
    const auto played = Clock::now();
    QVERIFY(QTest::qWaitFor([&] { return !ends.empty(); }, 5000));
    QTest::qWait(500);
    QCOMPARE(ends.size(), std::size_t{1});
    const auto ms = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
    QVERIFY2(ends[0] >= started + std::chrono::milliseconds(550) && ends[0] <= played + std::chrono::milliseconds(50),
             qPrintable(QStringLiteral("the tone began at 0 ms, was played by %1 ms, its end heard at %2 ms")
                            .arg(ms(played - started))
                            .arg(ms(ends[0] - started))));

    // With the original: one stream still, the long ring; without either,
    // nothing listened to or kept.
    device.setHearOriginal(true);
    QVERIFY(QTest::qWaitFor([&] { return device.hearsDesktop(); }, 20000));
    QVERIFY(QTest::qWaitFor([&] { return sourceOutputs() == before + 1; }, 10000));
    QCOMPARE(device.originalBytesHeld(), std::size_t{30 * 44100 * 2});
    device.setSentenceEndListener({});
    QCOMPARE(device.originalBytesHeld(), std::size_t{30 * 44100 * 2});
    device.setHearOriginal(false);
    QVERIFY(QTest::qWaitFor([&] { return sourceOutputs() == before; }, 10000));
    QCOMPARE(device.originalBytesHeld(), std::size_t{0});
    QVERIFY(!device.hearsDesktop());

    device.setSentenceEndListener([&](Clock::time_point heardAt) { ends.push_back(heardAt); });
    QVERIFY(QTest::qWaitFor([&] { return device.hearsDesktop(); }, 20000));
    device.setSentenceEndListener({});
    QVERIFY(QTest::qWaitFor([&] { return sourceOutputs() == before; }, 10000));
    QCOMPARE(device.originalBytesHeld(), std::size_t{0});
}

void HearOriginalTest::nothingHeardBeforeSaysTheTakeAlone()
{
    PulseSoundDevice device;
    startHearing(device);
    QTest::qWait(500);
    recordTake(device, utteranceB());
    const auto heard = sayAndListen(device);
    QVERIFY2(toneSequence(heard) == QList<int>{kSaid}, qPrintable(describe(heard)));
}

// The recorder's own playback reaches the monitor as any other sound: it
// must not become the original. Here it is the last thing played before the
// recording; the utterance heard before it is the original.
void HearOriginalTest::ownPlaybackIsNeverTheOriginal()
{
    PulseSoundDevice device;
    startHearing(device);
    play(utteranceA());
    QTest::qWait(500);

    const QString own = m_dir.filePath(QStringLiteral("own.wav"));
    QVERIFY(writeWav(own, tone(kOwn, 400)));
    device.setFileName(own);
    device.open();
    device.play();
    QVERIFY(QTest::qWaitFor([&] { return device.mode() != PlayerMode::Playing; }, 10000));

    recordTake(device, utteranceB());
    const auto heard = sayAndListen(device);
    QVERIFY2(toneSequence(heard) == (QList<int>{kFirstWord, kSecondWord, kSaid}), qPrintable(describe(heard)));
}

// An output may still give out the last of the recorder's playback a
// little after the playback has ended: up to 200 ms of it is not the
// desktop's either. A louder sound stands in for that tail: it begins while
// the playback runs, which is stopped some 150 ms before the sound ends.
void HearOriginalTest::ownPlaybacksTailIsNeverTheOriginal()
{
    PulseSoundDevice device;
    startHearing(device);
    play(utteranceA());
    QTest::qWait(500);

    SpeakerMonitor monitor;
    QString error;
    QVERIFY2(monitor.start(&error), qPrintable(error));
    const QString own = m_dir.filePath(QStringLiteral("own.wav"));
    QVERIFY(writeWav(own, tone(kOwn, 10000, 1500)));
    device.setFileName(own);
    device.open();
    device.play();
    QVERIFY(QTest::qWaitFor([&] { return toneOnset(monitor.heardSoFar(), kOwn).has_value(); }, 10000));

    // The tail goes into the server whole before it plays, as
    // playIntoSpeaker() does, so that it plays without a gap.
    constexpr int kTailMs = 400;
    const Samples tail = tone(kTail, kTailMs);
    QProcess pacat;
    pacat.start(QStringLiteral("pacat"),
                {QStringLiteral("--playback"), QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                 QStringLiteral("--rate=44100"), QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=500"),
                 QStringLiteral("-d"), QStringLiteral("speaker")});
    QVERIFY(pacat.waitForStarted(5000));
    pacat.write(reinterpret_cast<const char*>(tail.data()), static_cast<qint64>(tail.size() * sizeof(std::int16_t)));
    pacat.closeWriteChannel();
    std::optional<std::int64_t> tailOnset;
    QVERIFY(QTest::qWaitFor(
        [&] {
            const Samples heard = monitor.heardSoFar();
            tailOnset = toneOnset(heard, kTail);
            return tailOnset && static_cast<std::int64_t>(heard.size()) >= *tailOnset + samplesIn(kTailMs - 150);
        },
        10000));
    device.stop();
    // What had been heard by then: the stop came after it.
    const auto stoppedAfter = static_cast<std::int64_t>(monitor.heardSoFar().size());
    QVERIFY(QTest::qWaitFor([&] { return pacat.state() == QProcess::NotRunning; }, 10000));
    QTest::qWait(500);
    monitor.stop();
    // A machine so busy that the stop came after the tail had ended leaves
    // nothing to test: said so, not taken for a pass.
    if (*tailOnset + samplesIn(kTailMs) - stoppedAfter < samplesIn(30))
        QSKIP("the playback stopped too late to leave a tail: the machine was too busy");

    recordTake(device, utteranceB());
    const auto said = sayAndListen(device);
    QVERIFY2(toneSequence(said) == (QList<int>{kFirstWord, kSecondWord, kSaid}), qPrintable(describe(said)));
}

void HearOriginalTest::longStretchGivesAtMost15Seconds()
{
    PulseSoundDevice device;
    startHearing(device);
    play(tone(kFirstWord, 17000));
    QTest::qWait(500);
    recordTake(device, utteranceB());
    const auto heard = sayAndListen(device);
    QVERIFY2(toneSequence(heard) == (QList<int>{kFirstWord, kSaid}), qPrintable(describe(heard)));
    const int originalMs = toneMilliseconds(heard, kFirstWord);
    QVERIFY2(originalMs >= 14900 && originalMs <= 15000, qPrintable(describe(heard)));
}

// The learner presses the key late, as the next utterance has begun: a
// fifth of a second into it, the original is the utterance before, not a
// scrap of the new one.
void HearOriginalTest::lateKeyTakesTheUtteranceBefore()
{
    PulseSoundDevice device;
    startHearing(device);
    play(utteranceA());
    QTest::qWait(700);

    SpeakerMonitor monitor;
    QString error;
    QVERIFY2(monitor.start(&error), qPrintable(error));
    const Samples next = tone(kTail, 800);
    QProcess pacat;
    pacat.start(QStringLiteral("pacat"),
                {QStringLiteral("--playback"), QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                 QStringLiteral("--rate=44100"), QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20"),
                 QStringLiteral("-d"), QStringLiteral("speaker")});
    QVERIFY(pacat.waitForStarted(5000));
    pacat.write(reinterpret_cast<const char*>(next.data()), static_cast<qint64>(next.size() * sizeof(std::int16_t)));
    pacat.closeWriteChannel();
    QVERIFY(QTest::qWaitFor(
        [&] {
            const Samples heard = monitor.heardSoFar();
            const auto onset = toneOnset(heard, kTail);
            return onset && static_cast<std::int64_t>(heard.size()) >= *onset + samplesIn(200);
        },
        10000));
    recordTake(device, utteranceB());
    QVERIFY(QTest::qWaitFor([&] { return pacat.state() == QProcess::NotRunning; }, 10000));
    monitor.stop();

    const auto heard = sayAndListen(device);
    QVERIFY2(toneSequence(heard).mid(0, 2) == (QList<int>{kFirstWord, kSecondWord}), qPrintable(describe(heard)));
}

// Speech (espeak-ng) over music, as in a film: two sentences with a pause,
// the music 15 dB under the speech (or none) from before the first to the
// moment the learner records. The say's original is the last sentence, not
// the whole stretch of music and speech.
void HearOriginalTest::lastSentenceOverMusicIsTheOriginal_data()
{
    QTest::addColumn<bool>("music");
    QTest::newRow("clean") << false;
    QTest::newRow("music 15 dB under") << true;
}

void HearOriginalTest::lastSentenceOverMusicIsTheOriginal()
{
    QFETCH(bool, music);
    constexpr double kSpeechDbfs = -16.0;
    QList<Samples> sentences;
    for (const QString& text : {QStringLiteral("Could you tell me the way to the station, please?"),
                                QStringLiteral("Thank you very much.")}) {
        QString error;
        const Samples sentence = spokenSentence(text, &error);
        QVERIFY2(!sentence.empty(), qPrintable(error));
        sentences.append(atSpeechLevel(sentence, kSpeechDbfs));
    }
    const SpokenPassage passage = spokenPassage(sentences, {1000, 700}, 1500);
    Samples played = passage.sound;
    if (music) {
        QString error;
        const Samples bed = musicBed(static_cast<std::int64_t>(played.size()), kSpeechDbfs - 15.0, &error);
        QVERIFY2(!bed.empty(), qPrintable(error));
        played = mixed(played, bed);
    }

    PulseSoundDevice device;
    startHearing(device);
    play(played);
    recordTake(device, utteranceB());
    const Samples heard = sayAndHear(device);

    // The say: the original from its first sound, the gap, the take (a tone).
    const auto take = toneOnset(heard, kSaid);
    QVERIFY2(take, "the take was not heard");
    const std::int64_t window = samplesIn(10);
    std::int64_t first = 0;
    while (first + window <= *take && levelDbfs(Samples(heard.begin() + first, heard.begin() + first + window)) < -50.0)
        first += window;
    const double originalMs = (*take - first) * 1000.0 / kRate - 400.0;
    const double sentenceMs = (passage.ends.back() - passage.begins.back()) * 1000.0 / kRate;
    QVERIFY2(originalMs >= sentenceMs - 150 && originalMs <= sentenceMs + 300,
             qPrintable(QStringLiteral("the original lasted %1 ms, the last sentence %2 ms")
                            .arg(originalMs, 0, 'f', 0)
                            .arg(sentenceMs, 0, 'f', 0)));
    // What was heard before the gap is what was played after the first
    // sentence: none of the first sentence is in it. It is compared piece
    // by piece, so that a dropout of the loaded machine's sound server (a
    // piece shifted against the rest) costs one piece, not the whole.
    const Samples afterFirst(played.begin() + passage.ends.front(), played.end());
    const std::int64_t piece = samplesIn(250);
    QStringList likeness;
    int unlike = 0;
    for (std::int64_t from = first; from + piece <= *take - samplesIn(420); from += piece) {
        const double value = bestCorrelation(Samples(heard.begin() + from, heard.begin() + from + piece), afterFirst);
        likeness.append(QString::number(value, 'f', 2));
        if (value < 0.8)
            ++unlike;
    }
    QVERIFY2(likeness.size() >= 3 && unlike <= 1,
             qPrintable(QStringLiteral("the original's pieces are like what was played after the first sentence by ")
                        + likeness.join(QStringLiteral(", "))));
}

// As a learner does it: the sentence is heard, a second later Enter, the
// learner repeats, Enter. With the option on, the say plays the sentence,
// a short silence, then the take, the window green throughout; the saved
// recording is the take alone. Off, the say is the take alone.
void HearOriginalTest::sayPlaysTheOriginalThenTheTake_data()
{
    QTest::addColumn<bool>("optionOn");
    QTest::addColumn<QList<int>>("heard");
    QTest::newRow("on") << true << QList<int>{kFirstWord, kSecondWord, kSaid, kFirstWord, kSecondWord, kSaid};
    QTest::newRow("off") << false << QList<int>{kFirstWord, kSecondWord, kSaid};
}

void HearOriginalTest::sayPlaysTheOriginalThenTheTake()
{
    QFETCH(bool, optionOn);
    QFETCH(QList<int>, heard);
    PulseSoundDevice device;
    TestWindow w(QStringLiteral("corvantis"), &device);
    w.showActive();
    const auto activity = [&] { return w.program().activityDisplay().activity(); };
    const auto key = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
    const QString options = ProgramOptions::pathBeside(w.program().locations().settingsFile);

    // "More" > "Hear the original before my take", written at once.
    Command& option = w.commands().hearOriginalOption;
    QVERIFY(!option.isChecked());
    const int before = sourceOutputs();
    if (optionOn) {
        QVERIFY(option.execute());
        QVERIFY(option.isChecked());
        QVERIFY(readFile(options).contains("HearOriginal=true\n"));
        QVERIFY(QTest::qWaitFor([&] { return device.hearsDesktop(); }, 20000));
    }

    SpeakerMonitor monitor;
    hearAThenPressEnter(monitor);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(activity(), Activity::Recording);
    play(utteranceB());
    key(Qt::Key_Return);
    QCOMPARE(activity(), Activity::Saying);
    QVERIFY(QTest::qWaitFor([&] { return activity() != Activity::Saying; }, 30000));
    QCOMPARE(activity(), Activity::Idle);
    // The window turned black only once the take had been played too.
    const auto whenIdle = toneSegments(monitor.heardSoFar(), kTones);
    QTest::qWait(250);
    const auto all = toneSegments(monitor.stop(), kTones);
    QVERIFY2(toneSequence(all) == heard, qPrintable(describe(all)));
    QVERIFY2(toneSequence(whenIdle) == heard, qPrintable(describe(whenIdle)));
    if (optionOn) {
        // The short silence between the original and the take: at least the
        // gap, at most the gap and the quiet the take began with.
        qsizetype sayStart = all.size();
        for (qsizetype i = 0, words = 0; i < all.size(); ++i) {
            if (all[i].frequency == kFirstWord && ++words == 2)
                sayStart = i;
        }
        const QList<ToneSegment> say = all.mid(sayStart);
        const int gap = firstStart(say, kSaid) - lastEnd(say, kSecondWord);
        QVERIFY2(gap >= 380 && gap <= 1000, qPrintable(describe(all)));
        QVERIFY2(qAbs(toneMilliseconds(say, kFirstWord) - 300) <= 30, qPrintable(describe(all)));
    }
    QVERIFY2(w.reporter.errors.isEmpty(), qPrintable(w.reporter.errors.join('\n')));

    // The saved recording is the take alone.
    key(Qt::Key_End);
    const SoundFile saved = readSoundFile(w.scratchRecording());
    QVERIFY(saved.readable);
    const auto kept = toneSegments(saved.samples, kTones);
    QVERIFY2(toneSequence(kept) == QList<int>{kSaid}, qPrintable(describe(kept)));

    // Turned off, the monitor's stream goes at once.
    if (optionOn) {
        QVERIFY(option.execute());
        QVERIFY(readFile(options).contains("HearOriginal=false\n"));
        QVERIFY(QTest::qWaitFor([&] { return sourceOutputs() == before; }, 10000));
    }
}

// A pause during the original holds the whole say, which then goes on
// where it stopped: the rest of the original, the gap, the take.
void HearOriginalTest::pauseActsOnTheWhole()
{
    PulseSoundDevice device;
    TestWindow w(QStringLiteral("corvantis"), &device);
    w.showActive();
    const auto activity = [&] { return w.program().activityDisplay().activity(); };
    QVERIFY(w.commands().hearOriginalOption.execute());
    QVERIFY(QTest::qWaitFor([&] { return device.hearsDesktop(); }, 20000));

    SpeakerMonitor monitor;
    hearAThenPressEnter(monitor);
    if (QTest::currentTestFailed())
        return;
    play(utteranceB());
    QTest::qWait(100); // the end of the take reaches the monitor
    const auto sayAsked = static_cast<std::int64_t>(monitor.heardSoFar().size());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // 100 ms into the original's first word.
    QVERIFY(QTest::qWaitFor(
        [&] {
            const Samples heard = monitor.heardSoFar();
            const auto onset = toneOnset(heard, kFirstWord, sayAsked);
            return onset && static_cast<std::int64_t>(heard.size()) >= *onset + samplesIn(100);
        },
        10000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(device.mode(), PlayerMode::Paused);
    QTest::qWait(800);
    QCOMPARE(activity(), Activity::Saying);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(device.mode(), PlayerMode::Playing);
    QVERIFY(QTest::qWaitFor([&] { return activity() == Activity::Idle; }, 30000));
    QTest::qWait(250);
    const Samples heard = monitor.stop();
    const auto say = toneSegments(Samples(heard.begin() + sayAsked, heard.end()), kTones);
    QVERIFY2(toneSequence(say) == (QList<int>{kFirstWord, kSecondWord, kSaid}), qPrintable(describe(say)));
    // The first word whole, with the pause inside it.
    QVERIFY2(qAbs(toneMilliseconds(say, kFirstWord) - 300) <= 40, qPrintable(describe(say)));
    QVERIFY2(lastEnd(say, kFirstWord) - firstStart(say, kFirstWord) >= 300 + 600, qPrintable(describe(say)));
    QVERIFY2(qAbs(toneMilliseconds(say, kSaid) - 400) <= 40, qPrintable(describe(say)));
}

// After a say, F2 plays the original alone (no silence, no take after it)
// and F3 the take alone; the say after that is whole again. With no
// original (the option off), F2 plays nothing and says why.
void HearOriginalTest::onePartAlone_data()
{
    QTest::addColumn<bool>("optionOn");
    QTest::addColumn<int>("key");
    QTest::addColumn<QList<int>>("heard");
    QTest::newRow("original alone") << true << int(Qt::Key_F2) << QList<int>{kFirstWord, kSecondWord};
    QTest::newRow("take alone") << true << int(Qt::Key_F3) << QList<int>{kSaid};
    QTest::newRow("take alone, no original") << false << int(Qt::Key_F3) << QList<int>{kSaid};
    QTest::newRow("original alone, none heard") << false << int(Qt::Key_F2) << QList<int>{};
}

void HearOriginalTest::onePartAlone()
{
    QFETCH(bool, optionOn);
    QFETCH(int, key);
    QFETCH(QList<int>, heard);
    PulseSoundDevice device;
    TestWindow w(QStringLiteral("corvantis"), &device);
    w.showActive();
    const auto activity = [&] { return w.program().activityDisplay().activity(); };
    const auto press = [](int k, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), modifiers);
    };
    if (optionOn) {
        QVERIFY(w.commands().hearOriginalOption.execute());
        QVERIFY(QTest::qWaitFor([&] { return device.hearsDesktop(); }, 20000));
    }
    SpeakerMonitor monitor;
    hearAThenPressEnter(monitor);
    if (QTest::currentTestFailed())
        return;
    play(utteranceB());
    press(Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([&] { return activity() == Activity::Idle; }, 30000));
    QTest::qWait(250); // the say's last sound reaches the monitor

    const auto sayFrom = [&](std::int64_t from) {
        const Samples heardSoFar = monitor.heardSoFar();
        return toneSegments(Samples(heardSoFar.begin() + from, heardSoFar.end()), kTones);
    };
    const auto partAsked = static_cast<std::int64_t>(monitor.heardSoFar().size());
    press(key);
    if (heard.isEmpty()) {
        QCOMPARE(activity(), Activity::Idle);
        QCOMPARE(w.reporter.errors, QStringList{w.commands().noOriginal.caption()});
        QTest::qWait(1500);
        QVERIFY2(sayFrom(partAsked).isEmpty(), qPrintable(describe(sayFrom(partAsked))));
    } else {
        QCOMPARE(activity(), Activity::Saying);
        QVERIFY(QTest::qWaitFor([&] { return activity() == Activity::Idle; }, 30000));
        // Black as soon as the part has been played: nothing follows it.
        const auto whenIdle = sayFrom(partAsked);
        QTest::qWait(250);
        const auto part = sayFrom(partAsked);
        QVERIFY2(toneSequence(part) == heard, qPrintable(describe(part)));
        QVERIFY2(toneSequence(whenIdle) == heard, qPrintable(describe(whenIdle)));
        for (const int tone : heard) {
            const int expected = tone == kSaid ? 400 : 300;
            QVERIFY2(qAbs(toneMilliseconds(part, tone) - expected) <= 40, qPrintable(describe(part)));
        }
        QVERIFY2(w.reporter.errors.isEmpty(), qPrintable(w.reporter.errors.join('\n')));
    }

    // The next say (keypad plus) is whole again.
    const auto wholeAsked = static_cast<std::int64_t>(monitor.heardSoFar().size());
    press(Qt::Key_Plus, Qt::KeypadModifier);
    QVERIFY(QTest::qWaitFor([&] { return activity() == Activity::Idle; }, 30000));
    QTest::qWait(250);
    const auto whole = sayFrom(wholeAsked);
    const QList<int> wholeSay = optionOn ? QList<int>{kFirstWord, kSecondWord, kSaid} : QList<int>{kSaid};
    QVERIFY2(toneSequence(whole) == wholeSay, qPrintable(describe(whole)));
    monitor.stop();
}

QTEST_MAIN(HearOriginalTest)
#include "tst_hearoriginal.moc"
