// How long the two translation steps of every start take, on a window built
// like the main window (its command table and its panels):
//   english_export: writing English.txt into an empty translations folder
//   apply_current:  applying a full Current.txt (the shipped German one)
// Each figure is the median of 100 runs.

#include "TestDoubles.h"
#include "app/CommandDefinitions.h"
#include "command/CommandTable.h"
#include "common/FileLocations.h"
#include "dialogs/FileDialogs.h"
#include "platform/Shell.h"
#include "translation/TranslationCommands.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace corvantis;

namespace {

// Creates a named child panel under parent, so the window carries the same object names as the
// main window's panels that the translation steps work on.
QWidget* panel(const char* name, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Takes its own copy, sorts it and returns the upper middle element: with the 100 samples used
// here, that is index 50, the 51st smallest.
double medianMs(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Falls back to the offscreen platform only when the caller chose none, so the benchmark runs
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    QWidget window;
    window.setObjectName(QStringLiteral("FormCorvantis"));
    QWidget* form = panel("PnForm", &window);
    QWidget* main = panel("PnMain", form);
    QWidget* main2 = panel("pnMain2", main);
    panel("PnRecord", main2);
    panel("PnSay", main2);
    panel("pnPause", main);
    const Commands commands = defineCommands(*new CommandTable(&window));

    QTemporaryDir program;
    FileLocations locations;
    computeProgramLocations(locations, program.filePath(QStringLiteral("corvantis")));
    computeDataLocations(locations);
    test::RecordingShell shell;
    test::ScriptedFileDialogs dialogs; // cancelled
    TranslationCommands translation(TranslationCommands::boundTo(commands), window, locations, shell, dialogs);

    constexpr int runs = 100;
    std::vector<double> exportMs;
    for (int run = 0; run < runs; ++run) {
        // Clears the data folder before each timed export, so all 100 runs start from the same
        // empty translations folder.
        QDir(locations.dataFolder).removeRecursively();
        QElapsedTimer timer;
        timer.start();
        commands.makeEnglishTranslation.execute();
        // Nanoseconds become fractional milliseconds: 1,234,567 ns gives 1.235 ms when printed.
        exportMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }

    const QString german = QStringLiteral(CORVANTIS_SOURCE_DIR "/src/translation/shipped/German.txt");
    // QFile::copy does not overwrite an existing file, so any Current.txt left from the export
    // runs is removed first.
    QFile::remove(locations.currentTranslationFile);
    if (!QFile::copy(german, locations.currentTranslationFile)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(german));
        return 1;
    }
    std::vector<double> applyMs;
    // The folder is not reset between these runs: each one applies the same Current.txt again to
    // the already translated window.
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        commands.applyCurrentTranslation.execute();
        applyMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }

    std::printf("english_export: %.3f ms\n", medianMs(exportMs));
    std::printf("apply_current: %.3f ms\n", medianMs(applyMs));
    return 0;
}
