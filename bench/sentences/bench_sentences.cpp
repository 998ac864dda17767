// Benchmark of the players stopping at each sentence's end, run inside
// scripts/with-desktop:
//
//   bench_sentences [BIN_DIR] [--cycles N] [--idle-seconds N]
//
// BIN_DIR holds corvantis (default: this program's folder). A copy of the
// real recorder runs with "Stop the players at the end of each sentence"
// on; a real mpv with its MPRIS plugin plays espeak-ng sentences with
// pauses of 0.5 to 1.5 s on the speaker and is played again after each
// stop. Prints "name: value unit" lines; nothing is asserted.
//
//   sentence_end_to_paused   the sentence's end (where the player's own
//                            position passes it) to the player's
//                            PropertiesChanged announcing "Paused";
//                            median and p95 of N (default 40)
//   seek_back_from_end       where the player stands after the step back,
//                            from the sentence's end: positive is quiet of
//                            the pause still to come, negative the end of
//                            the sentence heard again; median and p95
//   next_sentence_lost       of the next sentence, what the step back left
//                            unplayed (its position past the next
//                            sentence's beginning); median and max
//   idle_cpu_playing         the recorder's CPU while a tone plays, and
//   idle_cpu_nothing_plays   while nothing plays; over N s (default 20)

#include "BenchDisplay.h"
#include "MprisPlayer.h"
#include "ProcessFigures.h"
#include "RunningRecorder.h"
#include "SpokenSentences.h"
#include "Spread.h"
#include "WavFixture.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QTemporaryDir>

using namespace corvantis;
using namespace corvantis::bench;
using corvantis::test::MprisPlayer;
namespace t = corvantis::test;

namespace {

constexpr const char* kBench = "bench_sentences";

void waitFor(MprisPlayer& player, const QString& status, int timeoutMs)
{
    if (!spinUntil([&] { return player.status() == status; }, std::chrono::milliseconds(timeoutMs)))
        fail(kBench, "the player did not announce " + status.toStdString());
}

double recorderCpuPercent(qint64 pid, int seconds)
{
    const double percent = cpuPercentOver(pid, std::chrono::seconds(seconds));
    if (percent < 0)
        fail(kBench, "cannot read the recorder's CPU time");
    return percent;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    QString binDir = QCoreApplication::applicationDirPath();
    int cycles = 40;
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
         {QStringLiteral("Could you tell me the way to the station, please?"),
          QStringLiteral("It is just around the corner."), QStringLiteral("Thank you very much."),
          QStringLiteral("The train leaves at seven o'clock."), QStringLiteral("Have a nice trip.")}) {
        QString error;
        sentences.append(t::spokenSentence(text, &error));
        if (sentences.back().empty())
            fail(kBench, error.toStdString());
    }
    const t::SpokenPassage passage = t::spokenPassage(sentences, {1000, 500, 1500, 700, 1200}, 1000);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("passage.wav"));
    if (!t::writeWav(file, passage.sound))
        fail(kBench, "cannot write the spoken passage");

    RunningRecorder recorder(kBench, binDir, "[General]\nPauseAtSentenceEnd=true\n");
    BenchDisplay display(kBench);
    recorder.waitUntilActive(display);
    runFor(std::chrono::milliseconds(2000), 5); // the recorder reaches the sound server and listens

    // Idle, nothing plays.
    const double cpuNothing = recorderCpuPercent(recorder.pid(), idleSeconds);

    std::vector<double> latencies, standsAt, lost;
    {
        MprisPlayer player;
        if (!player.start(file))
            fail(kBench, "mpv with its MPRIS plugin did not start playing the passage");
        std::size_t sentence = 0;
        while (int(latencies.size()) < cycles) {
            const double askedAt = player.clock();
            const qint64 position = player.readPosition();
            const double answeredAt = player.clock();
            const double positionMsAtZero = position / 1000.0 - (askedAt + answeredAt) / 2;
            waitFor(player, QStringLiteral("Paused"), 15000);
            const double endMs = passage.ends[sentence] * 1000.0 / t::kRate;
            latencies.push_back(positionMsAtZero + player.changes().back().atMs - endMs);
            runFor(std::chrono::milliseconds(500), 5); // the step back
            const double backMs = player.readPosition() / 1000.0;
            standsAt.push_back(backMs - endMs);
            if (sentence + 1 < passage.ends.size())
                lost.push_back(std::max(0.0, backMs - passage.begins[sentence + 1] * 1000.0 / t::kRate));
            if (++sentence == passage.ends.size()) {
                sentence = 0;
                // Back to the beginning.
                QDBusMessage seek = QDBusMessage::createMethodCall(
                    player.name(), QStringLiteral("/org/mpris/MediaPlayer2"),
                    QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Seek"));
                seek << qlonglong(-3'600'000'000LL);
                QDBusConnection::sessionBus().call(seek, QDBus::Block, 10000);
            }
            player.call(QStringLiteral("Play"));
            waitFor(player, QStringLiteral("Playing"), 5000);
        }
    }
    {
        MprisPlayer tone;
        if (!tone.start())
            fail(kBench, "mpv did not start playing a tone");
        runFor(std::chrono::milliseconds(1000), 5);
        const double cpuPlaying = recorderCpuPercent(recorder.pid(), idleSeconds);
        printSpread("sentence_end_to_paused", latencies, "ms", "within 400 ms at p95");
        printSpread("seek_back_from_end", standsAt, "ms");
        printFigure("next_sentence_lost_median", percentile(lost, 0.5), "ms");
        printFigure("next_sentence_lost_max", percentile(lost, 1.0), "ms");
        std::printf("# next_sentence_lost goal: at most 50 ms\n");
        printFigure("idle_cpu_playing", cpuPlaying, "%");
        printFigure("idle_cpu_nothing_plays", cpuNothing, "%");
    }
    return 0;
}
