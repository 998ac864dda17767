// The players stop at the end of each sentence: a real mpv plays spoken
// sentences (espeak-ng) with pauses between them on the private desktop's
// speaker, the real recorder hears them on the speaker's monitor, and the
// player's PlaybackStatus and Position are read over the session bus as any
// other program sees them.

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

// The player is paused this soon after the sentence's end (its position).
constexpr double kPauseBoundMs = 500;
// After the step back, it stands this close to the sentence's end: before
// the next sentence, and not in the one just heard.
constexpr double kBackBeforeMs = 100;
constexpr double kBackAfterMs = 150;

double msOf(std::int64_t samples)
{
    return samples * 1000.0 / kRate;
}

// Whether the recorder listens to the desktop's sound: its monitor stream
// is among the server's capture streams.
void xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    QVERIFY(tool.waitForFinished(20000));
    QCOMPARE(tool.exitCode(), 0);
}

bool recorderHearsDesktop()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("source-outputs")});
    if (!pactl.waitForFinished(10000) || pactl.exitCode() != 0)
        return false;
    return pactl.readAllStandardOutput().contains("Sound heard before a recording");
}

} // namespace

class TestSentenceStops : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void stopsAtEachSentenceEndAndPlaysOnFromTheNext();
    void sayOfTheSentenceThenThePlayerPlaysOn();
    void optionOffLeavesThePlayerAlone();

private:
    XProbe x;
    QTemporaryDir folder_;
    QString passageFile_;
    SpokenPassage passage_;
    std::unique_ptr<RecorderInstallation> installation_;
    QProcess recorder_;
    xcb_window_t window_ = XCB_WINDOW_NONE;

    [[nodiscard]] bool waitForColour(const Colour& colour)
    {
        return QTest::qWaitFor([&] { return x.pixel(window_, stateArea.x(), stateArea.y()) == colour; }, 20000);
    }

    void press(const QString& key)
    {
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window_)});
        xdotool({QStringLiteral("key"), key});
    }

    void startRecorder(const QByteArray& options)
    {
        installation_ = std::make_unique<RecorderInstallation>();
        QVERIFY(QDir().mkpath(installation_->dataFolder()));
        QVERIFY(writeFile(installation_->dataFolder() + QStringLiteral("/options.ini"), options));
        recorder_.setProcessChannelMode(QProcess::ForwardedChannels);
        installation_->start(recorder_);
        window_ = waitForRecorderWindow(x);
        QVERIFY(window_ != XCB_WINDOW_NONE);
        QVERIFY(QTest::qWaitFor([&] { return x.pixel(window_, stateArea.x(), stateArea.y()) == black; }, 20000));
    }
};

void TestSentenceStops::initTestCase()
{
    QVERIFY2(x.isConnected(), "these tests need an X display");
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "these tests need a session bus");
    QVERIFY2(x.windowsOfClass("TFormCorvantis").empty(), "another recorder runs on this desktop");
    QList<Samples> sentences;
    for (const QString& text : {QStringLiteral("Could you tell me the way to the station, please?"),
                                QStringLiteral("It is just around the corner."), QStringLiteral("Thank you very much."),
                                QStringLiteral("The train leaves at seven o'clock.")}) {
        QString error;
        sentences.append(spokenSentence(text, &error));
        QVERIFY2(!sentences.back().empty(), qPrintable(error));
    }
    // Pauses of 0.5 to 1.5 s; a long quiet after the last sentence.
    passage_ = spokenPassage(sentences, {1000, 500, 1500, 4000}, 1000);
    QVERIFY(folder_.isValid());
    passageFile_ = folder_.filePath(QStringLiteral("passage.wav"));
    QVERIFY(writeWav(passageFile_, passage_.sound));
}

void TestSentenceStops::cleanup()
{
    if (recorder_.state() != QProcess::NotRunning)
        closeRecorder(x, recorder_);
    installation_.reset();
}

// With the option on, the player pauses at each sentence's end, steps back
// to it, and played again by the user goes on from the next sentence's
// beginning; what the speaker played holds each sentence whole, once.
void TestSentenceStops::stopsAtEachSentenceEndAndPlaysOnFromTheNext()
{
    startRecorder("[General]\nPauseAtSentenceEnd=true\n");
    QVERIFY2(QTest::qWaitFor(recorderHearsDesktop, 20000), "the recorder does not listen to the desktop");

    SpeakerMonitor speaker;
    QString error;
    QVERIFY2(speaker.start(&error), qPrintable(error));
    MprisPlayer player;
    QVERIFY(player.start(passageFile_));

    for (std::size_t i = 0; i < passage_.ends.size(); ++i) {
        // Where the player is, against the test's clock, read again and
        // again while it plays: the last reading before it announces the
        // pause tells where it paused, whatever the rate it played at.
        const double sentenceEndMs = msOf(passage_.ends[i]);
        double positionMsAtZero = 0;
        qint64 lastPosition = -1;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         if (player.status() == kPaused)
                             return true;
                         const double askedAt = player.clock();
                         const qint64 position = player.readPosition();
                         const double answeredAt = player.clock();
                         // Only a position that moved on is one of a
                         // playing player: paused it stands, stepped back
                         // it went back.
                         if (position > lastPosition && lastPosition >= 0)
                             positionMsAtZero = position / 1000.0 - (askedAt + answeredAt) / 2;
                         lastPosition = position;
                         return false;
                     },
                     int(sentenceEndMs) + 10000),
                 qPrintable(QStringLiteral("sentence %1 did not stop the player").arg(i + 1)));
        const double pausedAtMs = positionMsAtZero + player.changes().back().atMs;
        QVERIFY2(pausedAtMs >= sentenceEndMs && pausedAtMs <= sentenceEndMs + kPauseBoundMs,
                 qPrintable(QStringLiteral("sentence %1 ends at %2 ms, paused at %3 ms")
                                .arg(i + 1)
                                .arg(sentenceEndMs)
                                .arg(pausedAtMs)));
        // The step back, to the sentence's end.
        double backAtMs = 0;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         backAtMs = player.readPosition() / 1000.0;
                         return backAtMs >= sentenceEndMs - kBackBeforeMs && backAtMs <= sentenceEndMs + kBackAfterMs;
                     },
                     5000),
                 qPrintable(QStringLiteral("sentence %1 ends at %2 ms, paused at %3 ms, stands at %4 ms")
                                .arg(i + 1)
                                .arg(sentenceEndMs)
                                .arg(pausedAtMs)
                                .arg(backAtMs)));
        if (i + 1 < passage_.ends.size()) {
            QVERIFY(player.call(QStringLiteral("Play")));
            QVERIFY(player.waitFor(kPlaying, 5000));
        }
    }

    // What came out of the speaker: every sentence whole, each once; a
    // scrap of a sentence played before a pause would add an end.
    const Samples heard = speaker.stop();
    std::vector<std::int64_t> loudEnds;
    const std::int64_t frame = samplesIn(10);
    std::int64_t quietRun = 0;
    bool inSound = false;
    for (std::int64_t from = 0; from + frame <= std::int64_t(heard.size()); from += frame) {
        const Samples part(heard.begin() + from, heard.begin() + from + frame);
        if (levelDbfs(part) > -50.0) {
            inSound = true;
            quietRun = 0;
        } else if (inSound && ++quietRun * 10 >= 250) {
            loudEnds.push_back(from);
            inSound = false;
        }
    }
    QStringList where;
    for (const std::int64_t end : loudEnds)
        where << QString::number(msOf(end), 'f', 0);
    QVERIFY2(loudEnds.size() == passage_.ends.size(),
             qPrintable(QStringLiteral("sound ends heard at %1 ms").arg(where.join(QStringLiteral(", ")))));
}

// Stopped at a sentence's end, the user records and hears the take as
// today; once the say is over the player plays on by itself, and stops
// again at the next sentence's end.
void TestSentenceStops::sayOfTheSentenceThenThePlayerPlaysOn()
{
    startRecorder("[General]\nPauseAtSentenceEnd=true\n");
    QVERIFY2(QTest::qWaitFor(recorderHearsDesktop, 20000), "the recorder does not listen to the desktop");
    MprisPlayer player;
    QVERIFY(player.start(passageFile_));
    QVERIFY(player.waitFor(kPaused, int(msOf(passage_.ends[0])) + 5000));

    const double from = player.clock();
    press(QStringLiteral("Return"));
    QVERIFY(waitForColour(red));
    QTest::qWait(1000); // the user repeats
    press(QStringLiteral("Return"));
    QVERIFY(waitForColour(green));
    QCOMPARE(player.readStatus(), kPaused);
    QVERIFY(waitForColour(black));
    QVERIFY2(player.waitFor(kPlaying, 5000), qPrintable(player.status()));
    const qint64 playsFrom = player.readPosition();
    QVERIFY2(playsFrom < passage_.begins[1] * 1'000'000 / kRate + 300'000,
             qPrintable(QStringLiteral("plays on from %1 ms").arg(playsFrom / 1000)));
    QVERIFY(player.waitFor(kPaused, int(msOf(passage_.ends[1] - passage_.ends[0])) + 5000));
    QCOMPARE(player.statusesSince(from), (QStringList{kPlaying, kPaused}));
}

// Off (the default), the recorder does not listen to the desktop and the
// player plays every sentence through.
void TestSentenceStops::optionOffLeavesThePlayerAlone()
{
    startRecorder("[General]\n");
    MprisPlayer player;
    QVERIFY(player.start(passageFile_));
    const double from = player.clock();
    const qint64 lastEndUs = qint64(msOf(passage_.ends.back()) * 1000) + 1'000'000;
    QVERIFY(QTest::qWaitFor([&] { return player.readPosition() > lastEndUs; }, 30000));
    QVERIFY2(!player.statusesSince(from).contains(kPaused), qPrintable(player.statusesSince(from).join(u',')));
    QVERIFY(!recorderHearsDesktop());
}

QTEST_GUILESS_MAIN(TestSentenceStops)
#include "tst_sentencestops.moc"
