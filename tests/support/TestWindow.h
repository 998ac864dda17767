#pragma once

#include "FakeSoundDevice.h"
#include "MainWindow.h"
#include "TestDoubles.h"
#include "X11WindowServices.h"

#include <QTemporaryDir>

#include <memory>

namespace corvantis::test {

// The main window as the program builds it, on the real X server, with the
// scripted sound device and recording doubles of the error box, the message
// boxes and the shell. The program file lives in a folder of its own, and
// the scratch recording in a runtime folder of its own.
class TestWindow {
public:
    explicit TestWindow(const QString& programName = QStringLiteral("corvantis"),
                        SoundDevice* device = nullptr);
    ~TestWindow();

    MainWindow& window() { return *window_; }
    MainWindow* operator->() { return window_.get(); }
    // Shows the window and waits until it is active.
    void showActive();

    QString programFolder() const { return programFolder_.path() + QLatin1Char('/'); }
    QString runtimeFolder() const { return runtimeFolder_.path() + QLatin1Char('/'); }
    QString scratchRecording() const { return runtimeFolder() + QStringLiteral("CorvantisTemp.wav"); }

    FakeSoundDevice device;
    RecordingErrorReporter reporter;
    RecordingDialogs dialogs;
    RecordingShell shell;
    std::unique_ptr<X11WindowServices> windows;

private:
    QTemporaryDir programFolder_;
    QTemporaryDir runtimeFolder_;
    std::unique_ptr<MainWindow> window_;
};

} // namespace corvantis::test
