// The recorder's timing as a learner meets it, through the real window and
// the real sound device, inside scripts/with-desktop:
//
//   scripts/with-desktop build/bin/bench_recorder [--cycles N]
//
// Prints "name: value unit" lines; nothing is asserted.
//  - key_to_first_frame: from the arrival of the Enter key event to the first
//    captured sound handed to the recording; parecord started by exec at that
//    moment for comparison.
//  - say_start: from the say's timer tick (its first device call) to play()
//    having queued the first sound.
//  - end_to_black: from the last sound of a playback heard on
//    speaker.monitor to the window turning black.

#include "Arguments.h"
#include "EventLoopWaits.h"
#include "MonitorTap.h"
#include "ParecordOnset.h"
#include "QuietProgram.h"
#include "Spread.h"
#include "app/MainWindow.h"
#include "app/Program.h"
#include "platform/X11WindowServices.h"
#include "recorder/Activity.h"
#include "recorder/ActivityDisplay.h"
#include "sound/pulse/PulseSoundDevice.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace corvantis;
using bench::Clock;
using bench::percentile;
using bench::printSpread;
using bench::runFor;
using bench::spinUntil;

namespace {

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Passes every call to the real device and notes when the say began and
// when its play() had queued the first sound.
class TimedDevice : public SoundDevice {
public:
    explicit TimedDevice(PulseSoundDevice& real) : real_(real) {}
    void setFileName(const QString& path) override { real_.setFileName(path); }
    QString fileName() const override { return real_.fileName(); }
    void open() override { real_.open(); }
    void close() override { real_.close(); }
    void record() override { real_.record(); }
    void stop() override
    {
        lastStop = Clock::now();
        real_.stop();
    }
    void pause() override { real_.pause(); }
    void resume() override { real_.resume(); }
    void seek(std::int64_t position) override { real_.seek(position); }
    void play() override
    {
        real_.play();
        playQueued = Clock::now();
        sayBegan = lastStop;
    }
    void save() override { real_.save(); }
    PlayerMode mode() override { return real_.mode(); }
    QString lastError() const override { return real_.lastError(); }
    void setCaptureFailureListener(FailureListener listener) override
    {
        real_.setCaptureFailureListener(std::move(listener));
    }
    void setHearOriginal(bool on) override { real_.setHearOriginal(on); }
    void connectToServer() override { real_.connectToServer(); }

    Clock::time_point lastStop{};
    Clock::time_point sayBegan{};
    Clock::time_point playQueued{};

private:
    PulseSoundDevice& real_;
};

void pressKey(QWidget& window, Qt::Key key)
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// Plays a steady tone into the speaker, which the microphone hears.
void startTone(QProcess& player, int milliseconds)
{
    std::vector<std::int16_t> tone(static_cast<std::size_t>(44100 * milliseconds / 1000));
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 600 * static_cast<double>(i) / 44100));
    player.start(QStringLiteral("pacat"),
                 {QStringLiteral("--playback"), QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                  QStringLiteral("--rate=44100"), QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=10"),
                  QStringLiteral("-d"), QStringLiteral("speaker")});
    player.waitForStarted(3000);
    player.write(reinterpret_cast<const char*>(tone.data()), static_cast<qint64>(tone.size() * 2));
    player.closeWriteChannel();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const int cycles = bench::intOption("--cycles", 30, 1);

    PulseSoundDevice real;
    TimedDevice device(real);
    const auto windows = X11WindowServices::forApplication();
    if (!windows) {
        std::fprintf(stderr, "bench_recorder needs an X display\n");
        return 1;
    }
    bench::QuietProgram quiet(device, *windows);
    Program& program = quiet.program();
    MainWindow& window = program.window();
    window.show();
    window.activateWindow();
    runFor(std::chrono::milliseconds(500));

    // Warm up the sound server's streams once.
    pressKey(window, Qt::Key_Return);
    runFor(std::chrono::milliseconds(300));
    pressKey(window, Qt::Key_End);
    runFor(std::chrono::milliseconds(200));

    std::vector<double> keyToFirstFrame;
    for (int i = 0; i < cycles; ++i) {
        const auto start = Clock::now();
        pressKey(window, Qt::Key_Return);
        const bool recorded = spinUntil([&] { return real.recordingLength() > 0; }, std::chrono::seconds(3));
        const auto seen = Clock::now();
        if (recorded)
            keyToFirstFrame.push_back(ms(seen - start));
        runFor(std::chrono::milliseconds(100));
        pressKey(window, Qt::Key_End);
        runFor(std::chrono::milliseconds(100));
    }
    printSpread("key_to_first_frame", keyToFirstFrame, "ms", "<= 20 ms median");
    const auto parecord = bench::parecordOnsets(cycles);
    printSpread("parecord_first_data", parecord, "ms");
    std::printf("key_to_first_frame_ratio_to_parecord: %.3f x\n",
                percentile(keyToFirstFrame, 0.5) / percentile(parecord, 0.5));

    bench::MonitorTap tap("speaker.monitor");
    if (!tap.isRunning()) {
        std::fprintf(stderr, "cannot listen to speaker.monitor: %s\n", tap.error().c_str());
        return 1;
    }
    std::vector<double> sayStart;
    std::vector<double> endToBlack;
    const int sayCycles = std::max(1, cycles / 3);
    for (int i = 0; i < sayCycles; ++i) {
        // The tone lasts past the end of the recording, so the recording is
        // loud to its end and its playback's last sound can be heard.
        QProcess tone;
        pressKey(window, Qt::Key_Return);
        startTone(tone, 1500);
        runFor(std::chrono::milliseconds(400));
        pressKey(window, Qt::Key_Return);
        spinUntil([&] { return tone.state() == QProcess::NotRunning; }, std::chrono::seconds(5));
        tap.clear();
        spinUntil([&] { return program.activityDisplay().activity() == Activity::Idle; }, std::chrono::seconds(10));
        const auto black = Clock::now();
        runFor(std::chrono::milliseconds(200));
        sayStart.push_back(ms(device.playQueued - device.sayBegan));
        if (const auto last = tap.lastLoud(2000))
            endToBlack.push_back(ms(black - *last));
    }
    printSpread("say_start", sayStart, "ms", "<= 2 ms");
    printSpread("end_to_black", endToBlack, "ms", "<= 60 ms");
    return 0;
}
