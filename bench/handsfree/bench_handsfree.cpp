// Benchmark of hands-free takes, run inside scripts/with-desktop:
//
//   bench_handsfree [BIN_DIR] [--cycles N] [--idle-seconds N]
//
// BIN_DIR holds corvantis (default: this program's folder). A copy of the
// real recorder runs with the players stopped at sentence ends, the
// original heard and hands free on; a real mpv plays espeak-ng sentences
// on the speaker. At each stop the learner's line (espeak-ng) is played
// into a null sink of its own whose monitor is the default source, so the
// recorder's microphone hears only the learner. Prints "name: value unit"
// lines; nothing is asserted.
//
//   speech_end_to_say        the learner's end of speech (paplay has played
//                            the line out, less its 20 ms of latency) to
//                            the say's first sound on the speaker's
//                            monitor (the first 10 ms above -45 dBFS, dated
//                            by its place in the delivery it came in);
//                            median and p95 of N (default 20)
//   idle_cpu_playing         the recorder's CPU while a tone plays, and
//   idle_cpu_nothing_plays   while nothing plays; over N s (default 20)

#include "BenchDisplay.h"
#include "MprisPlayer.h"
#include "ProcessFigures.h"
#include "RunningRecorder.h"
#include "SpeakerMonitor.h"
#include "SpokenSentences.h"
#include "Spread.h"
#include "WavFixture.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QTemporaryDir>

using namespace corvantis;
using namespace corvantis::bench;
using corvantis::test::MprisPlayer;
namespace t = corvantis::test;

namespace {

constexpr const char* kBench = "bench_handsfree";

void waitFor(MprisPlayer& player, const QString& status, int timeoutMs)
{
    if (!spinUntil([&] { return player.status() == status; }, std::chrono::milliseconds(timeoutMs)))
        fail(kBench, "the player did not announce " + status.toStdString());
}

QByteArray pactl(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("pactl"), arguments);
    if (!tool.waitForFinished(20000) || tool.exitCode() != 0)
        fail(kBench, "pactl " + arguments.join(u' ').toStdString() + " failed");
    return tool.readAllStandardOutput().trimmed();
}

double recorderCpuPercent(qint64 pid, int seconds)
{
    const double percent = cpuPercentOver(pid, std::chrono::seconds(seconds));
    if (percent < 0)
        fail(kBench, "cannot read the recorder's CPU time");
    return percent;
}

double secondsSince(Clock::time_point zero)
{
    return std::chrono::duration<double>(Clock::now() - zero).count();
}

// The learner's sink and a microphone that hears only it, for the run.
class LearnerMicrophone {
public:
    LearnerMicrophone()
    {
        modules_ << pactl(
            {QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=learner")});
        modules_ << pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                           QStringLiteral("master=learner.monitor"), QStringLiteral("source_name=learnermic")});
        keepAwake_.setStandardInputFile(QStringLiteral("/dev/zero"));
        keepAwake_.start(QStringLiteral("pacat"),
                         {QStringLiteral("--playback"), QStringLiteral("--raw"), QStringLiteral("--latency-msec=10"),
                          QStringLiteral("-d"), QStringLiteral("learner")});
        if (!keepAwake_.waitForStarted(10000))
            fail(kBench, "pacat does not start");
        pactl({QStringLiteral("set-default-source"), QStringLiteral("learnermic")});
        // A new sink may become the default one (PipeWire makes it so).
        pactl({QStringLiteral("set-default-sink"), QStringLiteral("speaker")});
    }
    ~LearnerMicrophone()
    {
        QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("set-default-source"), QStringLiteral("mic")});
        keepAwake_.kill();
        keepAwake_.waitForFinished(5000);
        for (auto it = modules_.crbegin(); it != modules_.crend(); ++it)
            QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("unload-module"), QString::fromLatin1(*it)});
    }

private:
    QList<QByteArray> modules_;
    QProcess keepAwake_;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    QString binDir = QCoreApplication::applicationDirPath();
    int cycles = 20;
    int idleSeconds = 20;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--cycles") && i + 1 < args.size())
            cycles = args[++i].toInt();
        else if (args[i] == QLatin1String("--idle-seconds") && i + 1 < args.size())
            idleSeconds = args[++i].toInt();
        else
            binDir = args[i];
    }

    QList<t::Samples> sentences;
    for (const QString& text :
         {QStringLiteral("Could you tell me the way to the station?"), QStringLiteral("It is just around the corner."),
          QStringLiteral("The train leaves at seven o'clock.")}) {
        QString error;
        sentences.append(t::atSpeechLevel(t::spokenSentence(text, &error), -16.0));
        if (sentences.back().empty())
            fail(kBench, error.toStdString());
    }
    const t::SpokenPassage passage = t::spokenPassage(sentences, {1000, 600, 1500}, 1000);
    QString error;
    const t::Samples voice = t::atSpeechLevel(t::spokenSentence(QStringLiteral("I will find it myself."), &error), -20);
    if (voice.empty())
        fail(kBench, error.toStdString());
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("passage.wav"));
    const QString voiceFile = folder.filePath(QStringLiteral("voice.wav"));
    if (!t::writeWav(file, passage.sound) || !t::writeWav(voiceFile, voice))
        fail(kBench, "cannot write the spoken sound");

    LearnerMicrophone microphone;
    RunningRecorder recorder(kBench, binDir, "[General]\nPauseAtSentenceEnd=true\nHearOriginal=true\nHandsFree=true\n");
    BenchDisplay display(kBench);
    recorder.waitUntilActive(display);
    runFor(std::chrono::milliseconds(2000), 5); // the recorder reaches the sound server and listens

    const double cpuNothing = recorderCpuPercent(recorder.pid(), idleSeconds);

    std::vector<double> latencies;
    {
        t::SpeakerMonitor speaker;
        if (!speaker.start(&error))
            fail(kBench, error.toStdString());
        MprisPlayer player;
        if (!player.start(file))
            fail(kBench, "mpv with its MPRIS plugin did not start playing the passage");
        const auto zero = Clock::now();
        std::size_t sentence = 0;
        while (int(latencies.size()) < cycles) {
            waitFor(player, QStringLiteral("Paused"), 15000);
            runFor(std::chrono::milliseconds(300), 5); // the recording starts
            QProcess say;
            say.start(QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("learner"),
                                                 QStringLiteral("--latency-msec=20"), voiceFile});
            while (say.state() != QProcess::NotRunning) {
                speaker.heardSoFar(); // the monitor is drained meanwhile
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            }
            const double speechEnd = secondsSince(zero) - 0.020;
            // What the speaker has played up to now is not the say.
            std::size_t looked = speaker.heardSoFar().size();
            // The say's first sound on the speaker.
            double sayAt = -1;
            const auto deadline = Clock::now() + std::chrono::seconds(10);
            while (sayAt < 0) {
                if (Clock::now() > deadline)
                    fail(kBench, "no say followed the learner's line");
                // Everything heard so far, of which the part from looked on
                // is new; its samples are dated back from their arrival.
                const t::Samples heard = speaker.heardSoFar();
                const double arrived = secondsSince(zero);
                const std::size_t frame = std::size_t(t::samplesIn(10));
                for (; looked + frame <= heard.size(); looked += frame) {
                    if (t::levelDbfs(t::Samples(heard.begin() + std::ptrdiff_t(looked),
                                                heard.begin() + std::ptrdiff_t(looked + frame)))
                        > -45.0) {
                        sayAt = arrived - double(heard.size() - looked) / t::kRate;
                        break;
                    }
                }
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            }
            latencies.push_back((sayAt - speechEnd) * 1000.0);
            waitFor(player, QStringLiteral("Playing"), 20000);
            if (++sentence == passage.ends.size()) {
                sentence = 0;
                waitFor(player, QStringLiteral("Paused"), 15000);
                // Back to the beginning; the last stop is the quiet's end.
                QDBusMessage seek = QDBusMessage::createMethodCall(
                    player.name(), QStringLiteral("/org/mpris/MediaPlayer2"),
                    QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Seek"));
                seek << qlonglong(-3'600'000'000LL);
                QDBusConnection::sessionBus().call(seek, QDBus::Block, 10000);
                player.call(QStringLiteral("Play"));
                waitFor(player, QStringLiteral("Playing"), 5000);
            }
        }
    }
    {
        MprisPlayer tone;
        if (!tone.start())
            fail(kBench, "mpv did not start playing a tone");
        runFor(std::chrono::milliseconds(1000), 5);
        const double cpuPlaying = recorderCpuPercent(recorder.pid(), idleSeconds);
        printSpread("speech_end_to_say", latencies, "ms", "within 800 ms");
        printFigure("idle_cpu_playing", cpuPlaying, "%");
        printFigure("idle_cpu_nothing_plays", cpuNothing, "%");
    }
    return 0;
}
