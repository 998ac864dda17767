// Where sentences end in what the desktop plays, found as the sound streams
// in: real speech from espeak-ng, with pauses of known length, clean and
// over noise beds. No sound server: the finder is fed the samples.
#include "SpokenSentences.h"
#include "sound/original/SentenceEndFinder.h"

#include <QTest>

#include <algorithm>

using namespace corvantis;
using namespace corvantis::test;

Q_DECLARE_METATYPE(Samples)

namespace {

// Delivered as the monitor delivers it: in fragments of 100 ms.
std::vector<std::int64_t> endsFound(const Samples& sound)
{
    SentenceEndFinder finder;
    std::vector<std::int64_t> ends;
    const std::size_t fragment = static_cast<std::size_t>(samplesIn(100));
    for (std::size_t from = 0; from < sound.size(); from += fragment)
        finder.feed(sound.data() + from, static_cast<std::int64_t>(std::min(fragment, sound.size() - from)), ends);
    return ends;
}

double ms(std::int64_t samples)
{
    return samples * 1000.0 / kRate;
}

QString listed(const std::vector<std::int64_t>& ends)
{
    QStringList texts;
    for (const std::int64_t end : ends)
        texts.append(QString::number(ms(end), 'f', 0));
    return texts.join(QStringLiteral(", ")) + QStringLiteral(" ms");
}

// A found end lies this close to the end of the sentence's sound: the fading
// end of the last word may sink into a noise bed a little before.
constexpr int kEarliestMs = 100;
constexpr int kLatestMs = 30;

const QStringList kTexts = {
    QStringLiteral("Could you tell me the way to the station, please?"),
    QStringLiteral("It is just around the corner."),
    QStringLiteral("Thank you very much."),
    QStringLiteral("The train leaves at seven o'clock in the evening."),
};

} // namespace

class SentenceEndsTest : public QObject {
    Q_OBJECT

private:
    QList<Samples> sentences_;

private slots:
    void initTestCase()
    {
        for (const QString& text : kTexts) {
            QString error;
            const Samples sentence = spokenSentence(text, &error);
            QVERIFY2(!sentence.empty(), qPrintable(error));
            // A speech level that puts a bed 15-20 dB under it above
            // -40 dBFS, as loud speech over music or noise is.
            sentences_.append(atSpeechLevel(sentence, -16.0));
        }
    }

    void findsEverySentenceEnd_data();
    void findsEverySentenceEnd();
    void aShortPauseInsideASentenceEndsNothing();
};

void SentenceEndsTest::findsEverySentenceEnd_data()
{
    QTest::addColumn<QList<int>>("pausesMs");
    QTest::addColumn<int>("noiseKind"); // -1: none
    QTest::addColumn<double>("noiseBelowSpeechDb");

    const QList<int> pauses = {500, 1500, 800, 1200};
    QTest::newRow("clean, pauses 0.5-1.5 s") << pauses << -1 << 0.0;
    QTest::newRow("clean, pauses 0.3 s") << QList<int>{300, 300, 300, 1000} << -1 << 0.0;
    QTest::newRow("white noise 20 dB under") << pauses << int(Noise::White) << 20.0;
    QTest::newRow("white noise 15 dB under") << pauses << int(Noise::White) << 15.0;
    QTest::newRow("pink noise 20 dB under") << pauses << int(Noise::Pink) << 20.0;
    QTest::newRow("pink noise 15 dB under") << pauses << int(Noise::Pink) << 15.0;
    QTest::newRow("mains hum 6 dB under") << pauses << int(Noise::Hum) << 6.0;
}

void SentenceEndsTest::findsEverySentenceEnd()
{
    QFETCH(QList<int>, pausesMs);
    QFETCH(int, noiseKind);
    QFETCH(double, noiseBelowSpeechDb);

    const SpokenPassage passage = spokenPassage(sentences_, pausesMs);
    Samples sound = passage.sound;
    if (noiseKind >= 0) {
        const Samples bed =
            noise(Noise(noiseKind), static_cast<std::int64_t>(sound.size()), -16.0 - noiseBelowSpeechDb);
        sound = mixed(sound, bed);
    }

    const std::vector<std::int64_t> found = endsFound(sound);
    QVERIFY2(found.size() == passage.ends.size(),
             qPrintable(QStringLiteral("found %1, expected %2").arg(listed(found), listed(passage.ends))));
    for (std::size_t i = 0; i < found.size(); ++i) {
        const double off = ms(found[i] - passage.ends[i]);
        QVERIFY2(off >= -kEarliestMs && off <= kLatestMs,
                 qPrintable(QStringLiteral("sentence %1 ends at %2, found at %3")
                                .arg(i + 1)
                                .arg(ms(passage.ends[i]))
                                .arg(ms(found[i]))));
    }
}

void SentenceEndsTest::aShortPauseInsideASentenceEndsNothing()
{
    // Two sentences cut in two with a 150 ms pause: two ends, not four.
    QList<Samples> halves;
    QList<int> pauses;
    for (const Samples& sentence : {sentences_[0], sentences_[3]}) {
        const auto middle = sentence.begin() + static_cast<std::ptrdiff_t>(sentence.size() / 2);
        halves << Samples(sentence.begin(), middle) << Samples(middle, sentence.end());
        pauses << 150 << 1000;
    }
    const SpokenPassage passage = spokenPassage(halves, pauses);
    const std::vector<std::int64_t> found = endsFound(passage.sound);
    QVERIFY2(found.size() == 2, qPrintable(listed(found)));
    QVERIFY2(std::abs(ms(found[0] - passage.ends[1])) <= kEarliestMs, qPrintable(listed(found)));
    QVERIFY2(std::abs(ms(found[1] - passage.ends[3])) <= kEarliestMs, qPrintable(listed(found)));
}

QTEST_GUILESS_MAIN(SentenceEndsTest)
#include "tst_sentenceends.moc"
