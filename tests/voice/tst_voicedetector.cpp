// Where the learner's speech is in a take, and when the take ends: real
// speech from espeak-ng, clean and over white and pink noise at 10 dB SNR,
// fed to WebRTC's detector and the take's rules as a recording delivers it.
#include "SpokenSentences.h"
#include "voice/TakeEndFinder.h"
#include "voice/WebRtcVoiceDetector.h"

#include <QTest>

#include <algorithm>

using namespace corvantis;
using namespace corvantis::test;

Q_DECLARE_METATYPE(Samples)

namespace {

constexpr double kSpeechDbfs = -20.0;

double ms(std::int64_t samples)
{
    return samples * 1000.0 / kRate;
}

// The take fed as the capture delivers it: 10 ms fragments, which never
// line up with the detector's frames after the first odd one.
struct Outcome {
    TakeEndFinder::State state;
    std::int64_t at; // samples fed when the state was reached
    std::int64_t speechBegan;
    std::int64_t speechEnded;
};

Outcome fedInFragments(const Samples& take)
{
    WebRtcVoiceDetector detector;
    TakeEndFinder finder(detector);
    const std::size_t fragment = static_cast<std::size_t>(samplesIn(10)) + 7;
    for (std::size_t from = 0; from < take.size(); from += fragment) {
        const auto state =
            finder.feed(take.data() + from, static_cast<std::int64_t>(std::min(fragment, take.size() - from)));
        if (state == TakeEndFinder::State::Ended || state == TakeEndFinder::State::NoSpeech)
            return {state, finder.fed(), finder.speechBegan(), finder.speechEnded()};
    }
    return {finder.state(), finder.fed(), finder.speechBegan(), finder.speechEnded()};
}

Samples withNoise(const Samples& sound, Noise kind, unsigned seed = 1)
{
    // 10 dB under the speech.
    return mixed(sound, noise(kind, static_cast<std::int64_t>(sound.size()), kSpeechDbfs - 10.0, seed));
}

const char* stateName(TakeEndFinder::State state)
{
    switch (state) {
    case TakeEndFinder::State::Waiting:
        return "Waiting";
    case TakeEndFinder::State::Speaking:
        return "Speaking";
    case TakeEndFinder::State::Ended:
        return "Ended";
    case TakeEndFinder::State::NoSpeech:
        return "NoSpeech";
    }
    return "?";
}

} // namespace

class VoiceDetectorTest : public QObject {
    Q_OBJECT

private:
    Samples first_;
    Samples second_;

private slots:
    void initTestCase()
    {
        QString error;
        first_ =
            atSpeechLevel(spokenSentence(QStringLiteral("I would like a cup of tea, please."), &error), kSpeechDbfs);
        QVERIFY2(!first_.empty(), qPrintable(error));
        second_ = atSpeechLevel(spokenSentence(QStringLiteral("The museum opens at nine."), &error), kSpeechDbfs);
        QVERIFY2(!second_.empty(), qPrintable(error));
    }

    // The learner speaks after a moment, pauses inside their answer, and
    // stops: the take ends about 0.6 s after the last word, never in the
    // pause between its two parts, in quiet and in noise.
    void aTakeEndsAfterTheLastWord_data()
    {
        QTest::addColumn<int>("innerPauseMs");
        QTest::addColumn<int>("noise"); // -1: none
        QTest::addColumn<unsigned>("seed");
        const QList<int> pauses = {150, 280};
        for (const int pause : pauses) {
            const QByteArray p = QByteArray::number(pause);
            QTest::newRow(("clean, inner pause " + p).constData()) << pause << -1 << 1U;
            // Noise beds of several draws: a stray frame the detector takes
            // for speech must not hold the take open.
            for (unsigned seed = 1; seed <= 8; ++seed) {
                const QByteArray n = QByteArray::number(seed);
                QTest::newRow(("white noise 10 dB SNR, draw " + n + ", inner pause " + p).constData())
                    << pause << static_cast<int>(Noise::White) << seed;
                QTest::newRow(("pink noise 10 dB SNR, draw " + n + ", inner pause " + p).constData())
                    << pause << static_cast<int>(Noise::Pink) << seed;
            }
        }
    }

    void aTakeEndsAfterTheLastWord()
    {
        QFETCH(int, innerPauseMs);
        QFETCH(int, noise);
        QFETCH(unsigned, seed);
        const SpokenPassage passage = spokenPassage({first_, second_}, {innerPauseMs, 3000}, 700);
        const Samples take = noise < 0 ? passage.sound : withNoise(passage.sound, static_cast<Noise>(noise), seed);

        const Outcome outcome = fedInFragments(take);
        const std::int64_t lastWord = passage.ends.back();
        QVERIFY2(outcome.state == TakeEndFinder::State::Ended, stateName(outcome.state));
        // Not in the pause inside the answer, nor before the speech.
        QVERIFY2(outcome.speechEnded > passage.begins.back(),
                 qPrintable(QStringLiteral("speech ended at %1 ms, the second part began at %2 ms")
                                .arg(ms(outcome.speechEnded))
                                .arg(ms(passage.begins.back()))));
        QVERIFY2(outcome.speechBegan < passage.ends.front(),
                 qPrintable(QStringLiteral("speech began at %1 ms").arg(ms(outcome.speechBegan))));
        // The end: 0.6 s of quiet after the last word, which the detector
        // may hold on a little; well before the passage's quiet is over.
        const double after = ms(outcome.at - lastWord);
        QVERIFY2(after >= 550 && after <= 1100,
                 qPrintable(QStringLiteral("ended %1 ms after the last word").arg(after)));
    }

    // Nothing said: silence, a breath-short noise burst, or a steady noise
    // bed on the microphone never start a take; after 8 s there is none.
    void nothingSaidIsNoSpeech_data()
    {
        QTest::addColumn<Samples>("take");
        const std::int64_t nineSeconds = samplesIn(9000);
        QTest::newRow("silence") << Samples(static_cast<std::size_t>(nineSeconds), 0);
        QTest::newRow("white noise") << noise(Noise::White, nineSeconds, kSpeechDbfs - 10.0);
        QTest::newRow("pink noise") << noise(Noise::Pink, nineSeconds, kSpeechDbfs - 10.0);
        QTest::newRow("mains hum") << noise(Noise::Hum, nineSeconds, kSpeechDbfs - 10.0);
        // A click: 60 ms of speech, far less than a take needs.
        Samples click(static_cast<std::size_t>(nineSeconds), 0);
        std::copy_n(first_.begin() + static_cast<std::ptrdiff_t>(samplesIn(200)), samplesIn(60),
                    click.begin() + static_cast<std::ptrdiff_t>(samplesIn(1000)));
        QTest::newRow("a 60 ms scrap of speech") << click;
    }

    void nothingSaidIsNoSpeech()
    {
        QFETCH(Samples, take);
        const Outcome outcome = fedInFragments(take);
        QVERIFY2(outcome.state == TakeEndFinder::State::NoSpeech, stateName(outcome.state));
        // Said after 8 s, in the fragment that reached it.
        QVERIFY2(outcome.at >= samplesIn(8000) && outcome.at < samplesIn(8020),
                 qPrintable(QStringLiteral("after %1 ms").arg(ms(outcome.at))));
    }

    // The detector itself: speech frames are found in a sentence, none in
    // the noise bed around it.
    void theDetectorHearsSpeechNotNoise_data()
    {
        QTest::addColumn<int>("noise");
        QTest::newRow("clean") << -1;
        QTest::newRow("white noise 10 dB SNR") << static_cast<int>(Noise::White);
        QTest::newRow("pink noise 10 dB SNR") << static_cast<int>(Noise::Pink);
    }

    void theDetectorHearsSpeechNotNoise()
    {
        QFETCH(int, noise);
        const SpokenPassage passage = spokenPassage({first_}, {2000}, 2000);
        const Samples take = noise < 0 ? passage.sound : withNoise(passage.sound, static_cast<Noise>(noise));
        WebRtcVoiceDetector detector;
        int speechFrames = 0;
        int voicedInSpeech = 0;
        int bedFrames = 0;
        int voicedInBed = 0;
        for (std::size_t from = 0; from + VoiceDetector::kFrameSamples <= take.size();
             from += VoiceDetector::kFrameSamples) {
            const bool voice = detector.hasVoice(take.data() + from);
            const auto at = static_cast<std::int64_t>(from);
            // The bed: the lead after the detector has settled (0.5 s), and
            // the quiet after the sentence once its hold-over has passed.
            if (at >= passage.begins.front() && at < passage.ends.front()) {
                ++speechFrames;
                voicedInSpeech += voice ? 1 : 0;
            } else if ((at >= samplesIn(500) && at < passage.begins.front() - samplesIn(100))
                       || at >= passage.ends.front() + samplesIn(500)) {
                ++bedFrames;
                voicedInBed += voice ? 1 : 0;
            }
        }
        QVERIFY2(voicedInSpeech * 10 >= speechFrames * 6,
                 qPrintable(QStringLiteral("%1 of %2 speech frames heard").arg(voicedInSpeech).arg(speechFrames)));
        QVERIFY2(
            voicedInBed * 20 <= bedFrames,
            qPrintable(QStringLiteral("%1 of %2 frames of the bed taken for speech").arg(voicedInBed).arg(bedFrames)));
    }
};

QTEST_GUILESS_MAIN(VoiceDetectorTest)
#include "tst_voicedetector.moc"
