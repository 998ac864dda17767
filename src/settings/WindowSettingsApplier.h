#pragma once

#include "settings/WindowSettingsFile.h"

#include <QRect>
#include <QString>

#include <functional>

namespace corvantis {

class Command;
class WindowSettings;

// The main window's outer frame as the settings see it.
struct WindowFrameAccess {
    // The outer bounds (frame included); for a minimised window, the bounds
    // it has when restored.
    std::function<QRect()> frameGeometry;
    // Sets the outer bounds in one operation.
    std::function<void(const QRect&)> setFrameGeometry;
};

// Carries the window's bounds and the two click options' ticks between the
// window and the settings record, and the record to and from its file.
class WindowSettingsApplier {
public:
    WindowSettingsApplier(WindowSettings& record, const QString& settingsFile, WindowFrameAccess frame,
                          Command& middleButtonOption, Command& rightButtonOption);

    // At window creation: reads the file into the record (a bad file is
    // deleted) and applies the record as it then is. Reports nothing.
    void loadWindowSettings();
    // At window destruction: captures the window into the record and writes
    // the file. Reports nothing.
    void saveWindowSettings();

    // With both sizes positive, sets the bounds and ticks the options whose
    // flags are set, without running them; otherwise changes nothing.
    void applyToWindow();
    // Bounds and ticks into the record; the folder and the reserved bytes
    // stay as they are.
    void captureFromWindow();

private:
    WindowSettings& record_;
    WindowSettingsFile file_;
    WindowFrameAccess frame_;
    Command& middleButtonOption_;
    Command& rightButtonOption_;
};

} // namespace corvantis
