// Hands free: a real mpv plays spoken sentences (espeak-ng) with pauses on
// the private desktop's speaker; the recorder stops it at each sentence's
// end, records by itself, and ends the take when the learner has spoken.
// The learner's voice is played into a sink of its own whose monitor is the
// recorder's microphone, so the desktop's monitor hears only the player and
// the says; the learner presses no key.

#include "MprisPlayer.h"
#include "RecorderProgram.h"
#include "RecorderStateArea.h"
#include "SpeakerMonitor.h"
#include "SpokenSentences.h"
#include "TestFiles.h"
#include "WavFixture.h"
#include "XProbe.h"

#include <QDBusConnection>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <memory>

using namespace corvantis::test;

namespace {

const QString kPlaying = QStringLiteral("Playing");
const QString kPaused = QStringLiteral("Paused");
constexpr double kSpeechDbfs = -20.0;

double msOf(std::int64_t samples)
{
    return samples * 1000.0 / kRate;
}

// pactl's answer; false when it failed.
bool pactl(const QStringList& arguments, QByteArray* answer = nullptr)
{
    QProcess tool;
    tool.start(QStringLiteral("pactl"), arguments);
    if (!tool.waitForFinished(20000) || tool.exitCode() != 0)
        return false;
    if (answer)
        *answer = tool.readAllStandardOutput().trimmed();
    return true;
}

// The stretches of sound (10 ms frames above -50 dBFS, ended by 250 ms of
// quiet) and how long each lasts, in ms; a click under 100 ms is none.
QList<double> soundLengths(const Samples& heard)
{
    QList<double> lengths;
    const std::int64_t frame = samplesIn(10);
    std::int64_t begin = -1;
    std::int64_t lastLoud = 0;
    for (std::int64_t from = 0; from + frame <= std::int64_t(heard.size()); from += frame) {
        const Samples part(heard.begin() + from, heard.begin() + from + frame);
        if (levelDbfs(part) > -50.0) {
            if (begin < 0)
                begin = from;
            lastLoud = from + frame;
        } else if (begin >= 0 && from - lastLoud >= samplesIn(250)) {
            if (lastLoud - begin >= samplesIn(100))
                lengths.append(msOf(lastLoud - begin));
            begin = -1;
        }
    }
    if (begin >= 0 && lastLoud - begin >= samplesIn(100))
        lengths.append(msOf(lastLoud - begin));
    return lengths;
}

QString listed(const QList<double>& values)
{
    QStringList texts;
    for (const double value : values)
        texts << QString::number(value, 'f', 0);
    return texts.join(QStringLiteral(", "));
}

} // namespace

class TestHandsFree : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void sentencesEndToEndWithoutAKey();
    void aTakeEndsInNoiseOnTheMicrophone();
    void nothingSaidBringsThePreviousTakeBack();

private:
    XProbe x;
    QTemporaryDir folder_;
    QString passageFile_;
    SpokenPassage passage_;
    QList<Samples> sentences_;
    Samples voice_;
    QString voiceFile_;
    QStringList modules_;
    QProcess keepAwake_;
    QProcess noise_;
    std::unique_ptr<RecorderInstallation> installation_;
    QProcess recorder_;
    xcb_window_t window_ = XCB_WINDOW_NONE;

    [[nodiscard]] bool waitForColour(const Colour& colour, int timeoutMs = 20000)
    {
        return QTest::qWaitFor([&] { return x.pixel(window_, stateArea.x(), stateArea.y()) == colour; }, timeoutMs);
    }

    // The learner says their line: played into their own sink, which the
    // microphone hears; returns once it has been played.
    [[nodiscard]] bool learnerSays(const QString& file)
    {
        QProcess play;
        play.start(QStringLiteral("paplay"),
                   {QStringLiteral("-d"), QStringLiteral("learner"), QStringLiteral("--latency-msec=20"), file});
        return play.waitForFinished(20000) && play.exitCode() == 0;
    }

    void startRecorder()
    {
        installation_ = std::make_unique<RecorderInstallation>();
        QVERIFY(QDir().mkpath(installation_->dataFolder()));
        QVERIFY(writeFile(installation_->dataFolder() + QStringLiteral("/options.ini"),
                          "[General]\nPauseAtSentenceEnd=true\nHearOriginal=true\nHandsFree=true\n"));
        recorder_.setProcessChannelMode(QProcess::ForwardedChannels);
        installation_->start(recorder_);
        window_ = waitForRecorderWindow(x);
        QVERIFY(window_ != XCB_WINDOW_NONE);
        QVERIFY(waitForColour(black));
    }

    // One sentence, hands free: the player pauses at its end, a recording
    // starts, the learner speaks, the take ends and is said, and the player
    // plays on.
    void oneSentence(MprisPlayer& player, std::size_t sentence)
    {
        QVERIFY2(player.waitFor(kPaused, int(msOf(passage_.ends[sentence])) + 10000),
                 qPrintable(QStringLiteral("sentence %1 did not stop the player").arg(sentence + 1)));
        QVERIFY2(waitForColour(red, 5000), "no recording began by itself");
        QVERIFY(learnerSays(voiceFile_));
        QVERIFY2(waitForColour(green, 5000), "the take did not end by itself");
        QCOMPARE(player.readStatus(), kPaused);
        QVERIFY(waitForColour(black));
        QVERIFY2(player.waitFor(kPlaying, 5000), qPrintable(player.status()));
    }
};

void TestHandsFree::initTestCase()
{
    QVERIFY2(x.isConnected(), "these tests need an X display");
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "these tests need a session bus");
    QVERIFY2(x.windowsOfClass("TFormCorvantis").empty(), "another recorder runs on this desktop");
    for (const QString& text :
         {QStringLiteral("Could you tell me the way to the station?"), QStringLiteral("It is just around the corner."),
          QStringLiteral("The train leaves at seven o'clock.")}) {
        QString error;
        sentences_.append(atSpeechLevel(spokenSentence(text, &error), -16.0));
        QVERIFY2(!sentences_.back().empty(), qPrintable(error));
    }
    passage_ = spokenPassage(sentences_, {1000, 600, 6000}, 1000);
    QVERIFY(folder_.isValid());
    passageFile_ = folder_.filePath(QStringLiteral("passage.wav"));
    QVERIFY(writeWav(passageFile_, passage_.sound));
    QString error;
    voice_ = atSpeechLevel(spokenSentence(QStringLiteral("I will find it myself."), &error), kSpeechDbfs);
    QVERIFY2(!voice_.empty(), qPrintable(error));
    voiceFile_ = folder_.filePath(QStringLiteral("voice.wav"));
    QVERIFY(writeWav(voiceFile_, voice_));

    // The learner's sink, and a microphone that hears only it.
    QByteArray sink;
    QVERIFY2(
        pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=learner")},
              &sink),
        "no sink for the learner");
    modules_ << QString::fromLatin1(sink);
    QByteArray mic;
    QVERIFY2(pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                    QStringLiteral("master=learner.monitor"), QStringLiteral("source_name=learnermic")},
                   &mic),
             "no microphone on the learner's sink");
    modules_ << QString::fromLatin1(mic);
    // A silent low-latency stream keeps the null sink in small blocks.
    keepAwake_.setStandardInputFile(QStringLiteral("/dev/zero"));
    keepAwake_.start(QStringLiteral("pacat"),
                     {QStringLiteral("--playback"), QStringLiteral("--raw"), QStringLiteral("--latency-msec=10"),
                      QStringLiteral("-d"), QStringLiteral("learner")});
    QVERIFY(keepAwake_.waitForStarted(10000));
    QVERIFY(pactl({QStringLiteral("set-default-source"), QStringLiteral("learnermic")}));
    // A new sink may become the default one (PipeWire makes it so): the
    // players and the recorder's monitor stay on the speaker.
    QVERIFY(pactl({QStringLiteral("set-default-sink"), QStringLiteral("speaker")}));
}

void TestHandsFree::cleanupTestCase()
{
    pactl({QStringLiteral("set-default-source"), QStringLiteral("mic")});
    keepAwake_.kill();
    keepAwake_.waitForFinished(5000);
    for (auto it = modules_.crbegin(); it != modules_.crend(); ++it)
        pactl({QStringLiteral("unload-module"), *it});
}

void TestHandsFree::cleanup()
{
    if (noise_.state() != QProcess::NotRunning) {
        noise_.kill();
        noise_.waitForFinished(5000);
    }
    if (recorder_.state() != QProcess::NotRunning)
        closeRecorder(x, recorder_);
    installation_.reset();
}

// Every sentence, no key: each time the say holds the sentence (the
// original) and then the learner's take, and the player plays on.
void TestHandsFree::sentencesEndToEndWithoutAKey()
{
    startRecorder();
    SpeakerMonitor speaker;
    QString error;
    QVERIFY2(speaker.start(&error), qPrintable(error));
    MprisPlayer player;
    QVERIFY(player.start(passageFile_));
    for (std::size_t i = 0; i < std::size_t(sentences_.size()); ++i) {
        oneSentence(player, i);
        if (QTest::currentTestFailed())
            return;
    }
    // The speaker played: each sentence, then its say: the sentence again
    // and the learner's take.
    const QList<double> heard = soundLengths(speaker.stop());
    QList<double> expected;
    for (const Samples& sentence : sentences_)
        expected << msOf(std::int64_t(sentence.size())) << msOf(std::int64_t(sentence.size()))
                 << msOf(std::int64_t(voice_.size()));
    bool alike = heard.size() == expected.size();
    for (qsizetype i = 0; alike && i < heard.size(); ++i)
        alike = std::abs(heard[i] - expected[i]) <= 200;
    QVERIFY2(alike,
             qPrintable(QStringLiteral("heard sounds of %1 ms, expected %2 ms").arg(listed(heard), listed(expected))));
}

// Pink noise 10 dB under the learner's voice on the microphone all along:
// the take still ends after the learner has spoken.
void TestHandsFree::aTakeEndsInNoiseOnTheMicrophone()
{
    const QString noiseFile = folder_.filePath(QStringLiteral("noise.wav"));
    QVERIFY(writeWav(noiseFile, noise(Noise::Pink, samplesIn(60000), kSpeechDbfs - 10.0)));
    noise_.start(QStringLiteral("paplay"),
                 {QStringLiteral("-d"), QStringLiteral("learner"), QStringLiteral("--latency-msec=20"), noiseFile});
    QVERIFY(noise_.waitForStarted(10000));
    startRecorder();
    MprisPlayer player;
    QVERIFY(player.start(passageFile_));
    oneSentence(player, 0);
}

// The learner says nothing: no say, the player plays on, and the take from
// before comes back whole (it can still be said and saved).
void TestHandsFree::nothingSaidBringsThePreviousTakeBack()
{
    startRecorder();
    MprisPlayer player;
    QVERIFY(player.start(passageFile_));
    oneSentence(player, 0);
    if (QTest::currentTestFailed())
        return;

    QVERIFY(player.waitFor(kPaused, int(msOf(passage_.ends[1] - passage_.ends[0])) + 10000));
    const double pausedAt = player.clock();
    QVERIFY2(waitForColour(red, 5000), "no recording began by itself");
    // Silence: after 8 s the recorder is idle without having said anything,
    // and the player plays on.
    QVERIFY2(player.waitFor(kPlaying, 15000), qPrintable(player.status()));
    QVERIFY(player.clock() - pausedAt >= 8000);
    QVERIFY(waitForColour(black));
    // The take in the scratch recording is the one with the learner's voice.
    const SoundFile take = readSoundFile(installation_->scratch());
    QVERIFY2(take.readable, qPrintable(installation_->scratch()));
    const QList<double> inTake = soundLengths(take.samples);
    QVERIFY2(inTake.size() == 1 && std::abs(inTake.front() - msOf(std::int64_t(voice_.size()))) <= 200,
             qPrintable(QStringLiteral("the take holds sounds of %1 ms").arg(listed(inTake))));
}

QTEST_GUILESS_MAIN(TestHandsFree)
#include "tst_handsfree.moc"
