// Where the last utterance lies in sound the desktop played, and the ring
// that keeps that sound with the recorder's own playback muted: pure
// functions over samples, no sound server.
#include "SpokenSentences.h"
#include "ToneSignal.h"
#include "sound/original/HeardSoundRing.h"
#include "sound/original/UtteranceFinder.h"

#include <QTest>

#include <numeric>
#include <optional>

using namespace corvantis;
using namespace corvantis::test;

Q_DECLARE_METATYPE(Samples)
Q_DECLARE_METATYPE(std::optional<UtteranceBounds>)

namespace {

// Bounds in milliseconds, as the cases are written; the finder works in
// 10 ms windows and keeps 30 ms of quiet on either side.
std::optional<UtteranceBounds> inMs(int beginMs, int endMs)
{
    return UtteranceBounds{samplesIn(beginMs), samplesIn(endMs)};
}

QString describe(const std::optional<UtteranceBounds>& bounds)
{
    if (!bounds)
        return QStringLiteral("none");
    return QStringLiteral("%1 ms to %2 ms").arg(bounds->begin * 1000.0 / kRate).arg(bounds->end * 1000.0 / kRate);
}

// Sound counted from the end; the same sound ends each case's search.
Samples numbered(std::int64_t count, std::int64_t first)
{
    Samples samples(static_cast<std::size_t>(count));
    std::iota(samples.begin(), samples.end(), static_cast<std::int16_t>(first));
    return samples;
}

} // namespace

class UtteranceFinderTest : public QObject {
    Q_OBJECT

private slots:
    void findsTheLastUtterance_data();
    void findsTheLastUtterance();
    void lastSentenceOverABed_data();
    void lastSentenceOverABed();
    void ringKeepsTheNewestSamples();
    void ringMutesTheRecordersOwnPlayback();
};

void UtteranceFinderTest::findsTheLastUtterance_data()
{
    QTest::addColumn<Samples>("sound");
    QTest::addColumn<std::optional<UtteranceBounds>>("expected");

    QTest::newRow("nothing") << Samples() << std::optional<UtteranceBounds>();
    QTest::newRow("silence") << silence(2000) << std::optional<UtteranceBounds>();
    // -55 dBFS, the quietest sound, is an RMS of 58.3: a sine of amplitude
    // 75 is 53, of 90 is 64.
    QTest::newRow("hum below the quietest sound") << tone(300, 2000, 75) << std::optional<UtteranceBounds>();
    QTest::newRow("soft sound just above the quietest")
        << joined({silence(500), tone(300, 1000, 90), silence(500)}) << inMs(470, 1530);
    QTest::newRow("one sentence, then quiet")
        << joined({silence(1000), tone(440, 500), silence(1000)}) << inMs(970, 1530);
    QTest::newRow("the last of two sentences")
        << joined({silence(200), tone(440, 500), silence(400), tone(660, 700), silence(300)}) << inMs(1070, 1830);
    // The pause that ends an utterance is 0.3 s: exactly that separates,
    // a window less joins.
    QTest::newRow("a pause of exactly 0.3 s separates")
        << joined({silence(200), tone(440, 500), silence(300), tone(660, 700), silence(300)}) << inMs(970, 1730);
    QTest::newRow("a pause of 0.29 s joins")
        << joined({silence(200), tone(440, 500), silence(290), tone(660, 700), silence(300)}) << inMs(170, 1720);
    QTest::newRow("short pauses between words belong to it") << joined(
        {silence(500), tone(440, 300), silence(200), tone(660, 300), silence(250), tone(880, 300), silence(600)})
                                                             << inMs(470, 1880);
    // The threshold follows the loudest sound: a steady bed 20 dB under it
    // leaves the pauses quiet, where a fixed -40 dBFS took it all for one
    // utterance.
    QTest::newRow("a bed 20 dB under the speech") << mixed(
        joined({silence(200), tone(440, 500), silence(600), tone(660, 700), silence(500)}), tone(150, 2500, 800))
                                                  << inMs(1270, 2030);
    // A soft ending 20 dB under the loud part (a fading vowel) still belongs
    // to the utterance; sound in the pause that is not loud is not enough
    // to join two utterances.
    QTest::newRow("a soft ending belongs to it")
        << joined({silence(500), tone(440, 500), tone(440, 200, 800), silence(500)}) << inMs(470, 1230);
    QTest::newRow("a click after it is no utterance")
        << joined({silence(200), tone(440, 500), silence(600), tone(2000, 50), silence(400)}) << inMs(170, 730);
    // A key pressed as the next utterance began, less than 0.5 s into it
    // and while it still sounds, came late for the one before: that one is
    // meant. Half a second into it, or once it has ended, it is the one.
    QTest::newRow("a key 0.3 s into the next utterance means the one before")
        << joined({silence(500), tone(440, 800), silence(600), tone(660, 300)}) << inMs(470, 1330);
    QTest::newRow("a key 0.6 s into the next utterance means that one")
        << joined({silence(500), tone(440, 800), silence(600), tone(660, 600)}) << inMs(1870, 2500);
    QTest::newRow("a short word that has ended is the one")
        << joined({silence(500), tone(440, 800), silence(600), tone(660, 300), silence(250)}) << inMs(1870, 2230);
    QTest::newRow("a scrap with nothing before it is all there is")
        << joined({silence(500), tone(660, 300)}) << inMs(470, 800);
    QTest::newRow("still sounding at the end") << joined({silence(1000), tone(440, 800)}) << inMs(970, 1800);
    QTest::newRow("from the very start") << joined({tone(440, 800), silence(1000)}) << inMs(0, 830);
    QTest::newRow("a long stretch keeps its last 15 s")
        << joined({silence(1000), tone(500, 20000), silence(1000)}) << inMs(21030 - 15000, 21030);
    QTest::newRow("long with short pauses keeps its last 15 s")
        << joined({tone(500, 9000), silence(200), tone(700, 9000), silence(500)}) << inMs(18230 - 15000, 18230);
}

void UtteranceFinderTest::findsTheLastUtterance()
{
    QFETCH(Samples, sound);
    QFETCH(std::optional<UtteranceBounds>, expected);
    // Windows are counted from the end, so that the end is always exact.
    const auto found = findLastUtterance(sound.data(), static_cast<std::int64_t>(sound.size()));
    QVERIFY2(found.has_value() == expected.has_value(), qPrintable(describe(found)));
    if (!expected)
        return;
    // One window (10 ms) either way: where a tone's first or last window
    // falls depends on where the windows lie.
    const std::int64_t window = samplesIn(10);
    QVERIFY2(qAbs(found->begin - expected->begin) <= window && qAbs(found->end - expected->end) <= window,
             qPrintable(describe(found) + QStringLiteral(", expected ") + describe(expected)));
    QVERIFY(found->length() <= samplesIn(15000));
}

// Real speech (espeak-ng) at -16 dBFS, three sentences with pauses, and a
// bed under it all that goes on to the end: the last sentence is found
// whole, and nothing of the one before. A fixed -40 dBFS threshold took
// every such bed for one long utterance.
void UtteranceFinderTest::lastSentenceOverABed_data()
{
    QTest::addColumn<int>("bed"); // -1: none, 3: music, else a Noise
    QTest::addColumn<double>("bedBelowSpeechDb");
    QTest::newRow("clean") << -1 << 0.0;
    QTest::newRow("white noise 15 dB under") << int(Noise::White) << 15.0;
    QTest::newRow("pink noise 15 dB under") << int(Noise::Pink) << 15.0;
    QTest::newRow("music 15 dB under") << 3 << 15.0;
    QTest::newRow("music 20 dB under") << 3 << 20.0;
}

void UtteranceFinderTest::lastSentenceOverABed()
{
    QFETCH(int, bed);
    QFETCH(double, bedBelowSpeechDb);
    constexpr double kSpeechDbfs = -16.0;
    QList<Samples> sentences;
    for (const QString& text :
         {QStringLiteral("Could you tell me the way to the station, please?"), QStringLiteral("Thank you very much."),
          QStringLiteral("The train leaves at seven o'clock in the evening.")}) {
        QString error;
        const Samples sentence = spokenSentence(text, &error);
        QVERIFY2(!sentence.empty(), qPrintable(error));
        sentences.append(atSpeechLevel(sentence, kSpeechDbfs));
    }
    const SpokenPassage passage = spokenPassage(sentences, {800, 1000, 700}, 2000);
    Samples sound = passage.sound;
    const auto count = static_cast<std::int64_t>(sound.size());
    const double bedDbfs = kSpeechDbfs - bedBelowSpeechDb;
    if (bed == 3) {
        QString error;
        const Samples music = musicBed(count, bedDbfs, &error);
        QVERIFY2(!music.empty(), qPrintable(error));
        sound = mixed(sound, music);
    } else if (bed >= 0) {
        sound = mixed(sound, noise(Noise(bed), count, bedDbfs));
    }

    const auto found = findLastUtterance(sound.data(), count);
    // The onset or the fading end of the sentence may sink into the bed a
    // little; the margin of quiet is kept around what is found.
    const std::int64_t begin = passage.begins.back();
    const std::int64_t end = passage.ends.back();
    const QString what =
        describe(found)
        + QStringLiteral(", the sentence lies at %1 ms to %2 ms").arg(begin * 1000.0 / kRate).arg(end * 1000.0 / kRate);
    QVERIFY2(found, qPrintable(what));
    QVERIFY2(found->begin >= begin - samplesIn(100) && found->begin <= begin + samplesIn(150), qPrintable(what));
    QVERIFY2(found->end >= end - samplesIn(150) && found->end <= end + samplesIn(100), qPrintable(what));
}

void UtteranceFinderTest::ringKeepsTheNewestSamples()
{
    HeardSoundRing ring(100);
    const Samples first = numbered(70, 1);
    ring.write(first.data(), 70);
    QCOMPARE(ring.copy(0, 70), first);
    const Samples second = numbered(80, 71);
    ring.write(second.data(), 80);
    QCOMPARE(ring.written(), 150);
    QCOMPARE(ring.oldestHeld(), 50);
    // What is no longer held, or not yet written, is left out.
    QCOMPARE(ring.copy(0, 200), numbered(100, 51));
    QCOMPARE(ring.copy(60, 65), numbered(5, 61));
    QCOMPARE(ring.copy(140, 140), Samples());
    // More than it holds at once: the newest stay.
    const Samples flood = numbered(250, 1000);
    ring.write(flood.data(), 250);
    QCOMPARE(ring.written(), 400);
    QCOMPARE(ring.copy(300, 400), numbered(100, 1150));
    ring.writeSilence(30);
    QCOMPARE(ring.copy(395, 430), joined({numbered(5, 1245), Samples(30, 0)}));
    // A gap longer than the ring: every sample of it is counted, though
    // only the newest are held, so that what follows keeps its number.
    ring.writeSilence(250);
    QCOMPARE(ring.written(), 680);
    QCOMPARE(ring.oldestHeld(), 580);
    QCOMPARE(ring.copy(0, 680), Samples(100, 0));
    const Samples after = numbered(10, 7);
    ring.write(after.data(), 10);
    QCOMPARE(ring.copy(680, 690), after);
    QCOMPARE(ring.copy(670, 690), joined({Samples(10, 0), after}));
}

void UtteranceFinderTest::ringMutesTheRecordersOwnPlayback()
{
    HeardSoundRing ring(1000);
    const Samples loud(100, 5000);
    ring.write(loud.data(), 20);
    // A playback starts at sample 30 and ends; the mute runs to 70.
    ring.muteFrom(30);
    QVERIFY(ring.isMuting());
    ring.write(loud.data(), 40);
    ring.unmuteAfter(70);
    QVERIFY(!ring.isMuting());
    ring.write(loud.data(), 40);
    QCOMPARE(ring.copy(0, 100), joined({Samples(30, 5000), Samples(40, 0), Samples(30, 5000)}));

    // A second playback that starts before the first one's mute has run out
    // in what was delivered: the mute goes on from the first one's start.
    ring.muteFrom(150);
    ring.unmuteAfter(200);
    ring.muteFrom(180);
    ring.write(loud.data(), 100); // 100 to 200
    ring.unmuteAfter(220);
    ring.write(loud.data(), 50); // 200 to 250
    QCOMPARE(ring.copy(100, 250), joined({Samples(50, 5000), Samples(70, 0), Samples(30, 5000)}));
}

QTEST_GUILESS_MAIN(UtteranceFinderTest)
#include "tst_utterancefinder.moc"
