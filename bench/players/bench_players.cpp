// Benchmark of media players following the recorder, run inside
// scripts/with-desktop:
//
//   bench_players [BIN_DIR]
//
// BIN_DIR holds corvantis (default: this program's folder). A real mpv with
// its MPRIS plugin plays a tone on the session bus; a copy of the real
// recorder runs. Prints "name: value unit" lines, with the goal where there
// is one; nothing is asserted.
//
//   key_to_player_paused    a real Enter (XTEST) in the recorder to the
//                           player's PropertiesChanged announcing "Paused";
//                           median, min and max of 20
//   black_to_player_playing the recorder's window turning black after End
//                           (as read from the screen) to the player's
//                           PropertiesChanged announcing "Playing"; median,
//                           min and max of 20
//   peer_dbus_send_pause    a bare `dbus-send` Pause (process start
//   peer_dbus_send_play     included) to the same announcement; median of
//                           20, and Play likewise
// Goal: each within 30 ms of its peer.

#include "BenchDisplay.h"
#include "EventLoopWaits.h"
#include "MprisPlayer.h"
#include "RunningRecorder.h"
#include "XProbe.h"

#include <QApplication>
#include <QProcess>

using namespace corvantis;
using namespace corvantis::bench;
using corvantis::test::MprisPlayer;

namespace {

constexpr const char* kBench = "bench_players";
constexpr int kRuns = 20;
constexpr double kGoalOverPeerMs = 30.0;
constexpr std::uint32_t kReturnKeysym = 0xff0d; // XK_Return
constexpr std::uint32_t kEndKeysym = 0xff57;    // XK_End
const QPoint kStateArea(145, 25);

const char* verdict(bool met)
{
    return met ? "met" : "MISSED";
}

// Runs the event loop until the player has announced the status, and
// returns the time of the announcement on the player's clock.
double announced(MprisPlayer& player, const QString& status, int timeoutMs = 5000)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (player.status() != status) {
        if (Clock::now() > deadline)
            fail(kBench, "the player did not announce " + status.toStdString());
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return player.changes().constLast().atMs;
}

void printSpread(const char* name, const std::vector<double>& times, double peer)
{
    const Spread spread = spreadOf(times);
    std::printf("%s_median: %.2f ms (peer %.2f ms, %.2f ms over it; goal within %.0f ms: %s)\n", name, spread.median,
                peer, spread.median - peer, kGoalOverPeerMs, verdict(spread.median - peer <= kGoalOverPeerMs));
    std::printf("%s_min: %.2f ms\n", name, spread.min);
    std::printf("%s_max: %.2f ms\n", name, spread.max);
}

// A bare dbus-send of the method to the player, started to the player's
// announcement of the status; median of kRuns.
double bareDbusSend(MprisPlayer& player, const QString& method, const QString& status, const QString& undo,
                    const QString& undone)
{
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        const double start = player.clock();
        QProcess::startDetached(QStringLiteral("dbus-send"),
                                {QStringLiteral("--session"), QStringLiteral("--type=method_call"),
                                 QStringLiteral("--dest=") + player.name(), QStringLiteral("/org/mpris/MediaPlayer2"),
                                 QStringLiteral("org.mpris.MediaPlayer2.Player.") + method});
        times.push_back(announced(player, status) - start);
        player.call(undo);
        announced(player, undone);
    }
    return spreadOf(times).median;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    const QString binDir = binDirOf(argc, argv);

    MprisPlayer player;
    if (!player.start())
        fail(kBench, "mpv with its MPRIS plugin did not start playing on the session bus");

    BenchDisplay keys(kBench);
    XProbe screen;
    RunningRecorder recorder(kBench, binDir);
    const WindowId window = recorder.waitUntilActive(keys);
    const auto shows = [&](int r, int g, int b) {
        return screen.pixel(xcb_window_t(window), kStateArea.x(), kStateArea.y()) == std::array<int, 3>{r, g, b};
    };

    const xcb_keycode_t enter = keys.keycodeOf(kReturnKeysym);
    const xcb_keycode_t end = keys.keycodeOf(kEndKeysym);
    if (enter == 0 || end == 0)
        fail(kBench, "no key code for Return or End");

    std::vector<double> pauses;
    std::vector<double> plays;
    for (int i = 0; i < kRuns + 1; ++i) {
        const double pressed = player.clock();
        keys.pressKey(enter);
        const double paused = announced(player, QStringLiteral("Paused")) - pressed;
        if (!spinUntil([&] { return shows(255, 0, 0); }, std::chrono::seconds(5)))
            fail(kBench, "the recorder did not record");
        keys.pressKey(end);
        if (!spinUntil([&] { return shows(0, 0, 0); }, std::chrono::seconds(5), 0))
            fail(kBench, "the recorder did not stop");
        const double black = player.clock();
        const double played = announced(player, QStringLiteral("Playing")) - black;
        // The first includes the recorder's first recording: a warm-up.
        if (i > 0) {
            pauses.push_back(paused);
            plays.push_back(played);
        }
    }

    const double peerPause = bareDbusSend(player, QStringLiteral("Pause"), QStringLiteral("Paused"),
                                          QStringLiteral("Play"), QStringLiteral("Playing"));
    player.call(QStringLiteral("Pause"));
    announced(player, QStringLiteral("Paused"));
    const double peerPlay = bareDbusSend(player, QStringLiteral("Play"), QStringLiteral("Playing"),
                                         QStringLiteral("Pause"), QStringLiteral("Paused"));
    printSpread("key_to_player_paused", pauses, peerPause);
    printSpread("black_to_player_playing", plays, peerPlay);
    std::printf("peer_dbus_send_pause_median: %.2f ms\n", peerPause);
    std::printf("peer_dbus_send_play_median: %.2f ms\n", peerPlay);
    return 0;
}
