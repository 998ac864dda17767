// Saving as the learner meets it:
//
//   build/bin/bench_saving [--runs N]
//
// Prints "name: value unit" lines; nothing is asserted.
//  - quick_save_10min: a left click on "S" (the command Save0) after a
//    10-minute recording (52.9 MB), from the click to the file complete in
//    its place (copied, flushed to the disk and renamed), median of the
//    runs; `cp` of the same file into the same folder in the same run, and
//    `cp` followed by `sync` of the copy (the same guarantee as ours).
//  - settings_load, settings_save: the window settings read at start and
//    written at exit, median of the runs.
//
// Each run saves into a fresh folder beside the scratch recording, on the
// same file system; ours and cp take turns, so that both meet the same
// state of the disk and its cache.

#include "CountingReporter.h"
#include "TestDoubles.h"
#include "command/CommandTable.h"
#include "command/ErrorReporter.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/ReplaceConfirmation.h"
#include "platform/Shell.h"
#include "recorder/ActivityDisplay.h"
#include "recorder/RecorderView.h"
#include "saving/SaveCommands.h"
#include "settings/WindowSettings.h"
#include "settings/WindowSettingsApplier.h"
#include "sound/contract/SoundDevice.h"
#include "sound/wav/WavFileReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

using namespace corvantis;

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsOf(const std::function<void()>& action)
{
    const auto start = Clock::now();
    action();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The device as a quick save after a recording finds it: stopped, saved
// and closed, so every step that needs it open raises.
class ClosedDevice : public SoundDevice {
public:
    void setFileName(const QString& path) override { fileName_ = path; }
    QString fileName() const override { return fileName_; }
    void open() override { notOpen(); }
    void close() override {}
    void record() override { notOpen(); }
    void stop() override { notOpen(); }
    void pause() override { notOpen(); }
    void resume() override { notOpen(); }
    void seek(std::int64_t) override { notOpen(); }
    void play() override { notOpen(); }
    void save() override { notOpen(); }
    PlayerMode mode() override { return PlayerMode::NotReady; }
    QString lastError() const override { return {}; }
    void setCaptureFailureListener(FailureListener) override {}

private:
    [[noreturn]] static void notOpen() { throw DeviceNotOpenError(QStringLiteral("No MCI device open")); }
    QString fileName_;
};

class NoView : public RecorderView {
public:
    void focusRecordButton() override {}
    void focusSayButton() override {}
    bool sayButtonEnabled() const override { return true; }
    void showActivity(Activity) override {}
    void showPauseIndicator() override {}
    void hidePauseIndicator() override {}
};

// A 16-bit mono 44.1 kHz WAV file of the given length: a slow sweep, so
// that no block of it repeats another.
bool writeRecording(const QString& path, int seconds)
{
    const std::uint32_t samples = 44100u * static_cast<std::uint32_t>(seconds);
    const std::uint32_t dataBytes = samples * 2;
    QByteArray header;
    const auto put32 = [&header](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            header.append(static_cast<char>(v >> (8 * i) & 0xff));
    };
    const auto put16 = [&header](std::uint16_t v) {
        header.append(static_cast<char>(v & 0xff));
        header.append(static_cast<char>(v >> 8));
    };
    header.append("RIFF");
    put32(36 + dataBytes);
    header.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(44100);
    put32(88200);
    put16(2);
    put16(16);
    header.append("data");
    put32(dataBytes);

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(header) != header.size())
        return false;
    std::vector<std::int16_t> block(44100);
    double phase = 0;
    for (int second = 0; second < seconds; ++second) {
        for (std::size_t i = 0; i < block.size(); ++i) {
            phase += 2 * M_PI * (200 + second * 3) / 44100.0;
            block[i] = static_cast<std::int16_t>(8000 * std::sin(phase));
        }
        const auto bytes = static_cast<qint64>(block.size() * sizeof(std::int16_t));
        if (file.write(reinterpret_cast<const char*>(block.data()), bytes) != bytes)
            return false;
    }
    return file.flush();
}

bool runProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void print(const char* name, double value, const char* unit)
{
    std::printf("%s: %.3f %s\n", name, value, unit);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int runs = 5;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--runs")
            runs = std::max(1, QByteArray(argv[i + 1]).toInt());

    QTemporaryDir root;
    if (!root.isValid()) {
        std::fprintf(stderr, "bench_saving: no temporary folder\n");
        return 1;
    }
    const QString scratch = root.filePath(QStringLiteral("CorvantisTemp.wav"));
    if (!writeRecording(scratch, 600)) {
        std::fprintf(stderr, "bench_saving: cannot write %s\n", qPrintable(scratch));
        return 1;
    }
    const qint64 size = QFileInfo(scratch).size();

    // The save side of the window, as the program composes it.
    CommandTable commands;
    ClosedDevice device;
    device.setFileName(scratch);
    NoView view;
    ActivityDisplay display(view);
    WindowSettings settings;
    bench::CountingReporter reporter;
    test::RecordingShell shell;
    test::ScriptedFileDialogs dialogs;              // cancelled
    test::ScriptedReplaceConfirmation confirmation; // never replaces
    Command& quickSave = *commands.add(QStringLiteral("Save0"));
    SaveCommands saves(SaveCommandsContext{.quickSave = quickSave,
                                           .saveAs = *commands.add(QStringLiteral("Save1")),
                                           .stop = *commands.add(QStringLiteral("Stop1")),
                                           .device = device,
                                           .display = display,
                                           .focusRecordButton = {},
                                           .settings = settings,
                                           .reporter = reporter,
                                           .shell = shell,
                                           .dialogs = dialogs,
                                           .confirmation = confirmation,
                                           .recordingLength = &WavFileReader::lengthOf,
                                           .scratchRecording = scratch});
    quickSave.setEnabled(true);

    std::vector<double> ours, cp, cpSync;
    for (int run = 0; run < runs; ++run) {
        const QString folder = root.filePath(QStringLiteral("ours%1").arg(run));
        QDir(root.path()).mkdir(QFileInfo(folder).fileName());
        settings.setLastSaveFolder(folder + QLatin1Char('/'));
        ours.push_back(millisecondsOf([&] { runReportingErrors(reporter, [&] { quickSave.execute(); }); }));
        if (reporter.count > 0 || QFileInfo(folder + QStringLiteral("/001.wav")).size() != size) {
            std::fprintf(stderr, "bench_saving: the quick save did not write the whole file\n");
            return 1;
        }

        const QString copy = root.filePath(QStringLiteral("cp%1.wav").arg(run));
        cp.push_back(millisecondsOf([&] { runProgram(QStringLiteral("cp"), {scratch, copy}); }));
        const QString synced = root.filePath(QStringLiteral("cpsync%1.wav").arg(run));
        cpSync.push_back(millisecondsOf([&] {
            runProgram(QStringLiteral("cp"), {scratch, synced});
            runProgram(QStringLiteral("sync"), {synced});
        }));
        if (QFileInfo(copy).size() != size || QFileInfo(synced).size() != size) {
            std::fprintf(stderr, "bench_saving: cp did not copy the whole file\n");
            return 1;
        }
        // Each run starts from the same disk: the copies go before the next.
        QDir(folder).removeRecursively();
        QFile::remove(copy);
        QFile::remove(synced);
    }
    print("quick_save_10min", median(ours), "ms");
    print("quick_save_10min_peer_cp", median(cp), "ms");
    print("quick_save_10min_ratio_to_cp", median(ours) / median(cp), "x");
    print("quick_save_10min_peer_cp_and_sync", median(cpSync), "ms");
    print("quick_save_10min_ratio_to_cp_and_sync", median(ours) / median(cpSync), "x");
    print("quick_save_10min_size", double(size) / 1e6, "MB");

    // The settings at start and at exit, with a file from an earlier run.
    CommandTable options;
    Command& middle = *options.add(QStringLiteral("MiddleButtonInAnyProgram0"));
    Command& right = *options.add(QStringLiteral("RightButtonInAnyProgram0"));
    QRect frame(100, 120, 230, 130);
    const WindowFrameAccess access{[&frame] { return frame; }, [&frame](const QRect& bounds) { frame = bounds; }};
    const QString settingsFile = root.filePath(QStringLiteral("corvantis"));
    std::vector<double> loads, stores;
    const int settingsRuns = std::max(runs, 21);
    for (int run = 0; run < settingsRuns; ++run) {
        WindowSettings record;
        WindowSettingsApplier applier(record, settingsFile, access, middle, right);
        loads.push_back(millisecondsOf([&] { applier.loadWindowSettings(); }));
        frame.translate(1, 1);
        stores.push_back(millisecondsOf([&] { applier.saveWindowSettings(); }));
    }
    if (QFileInfo(settingsFile).size() != WindowSettings::kRecordSize) {
        std::fprintf(stderr, "bench_saving: the settings file was not written\n");
        return 1;
    }
    print("settings_load", median(loads), "ms");
    print("settings_save", median(stores), "ms");
    return 0;
}
