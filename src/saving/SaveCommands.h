#pragma once

#include <QByteArray>
#include <QString>
#include <Qt>

#include <cstdint>
#include <functional>

namespace corvantis {

class ActivityDisplay;
class Command;
class ErrorReporter;
class FileDialogs;
class ReplaceConfirmation;
class Shell;
class SoundDevice;
class WindowSettings;

// What the save commands work with.
struct SaveCommandsContext {
    Command& quickSave; // Save0, whose handler is set
    Command& saveAs;    // Save1, whose handler is set
    Command& stop;      // Stop1, which ends a running recording
    SoundDevice& device;
    ActivityDisplay& display;
    // Gives the input focus to the Record button.
    std::function<void()> focusRecordButton;
    // Holds the remembered folder.
    WindowSettings& settings;
    ErrorReporter& reporter;
    Shell& shell;
    FileDialogs& dialogs;
    ReplaceConfirmation& confirmation;
    // The samples in a recording's bytes (name: what messages call them);
    // raises when they are no recording. Tells a scratch recording without
    // a take from one with sound, without this room reading WAV itself.
    std::function<std::int64_t(const QByteArray& bytes, const QString& name)> recordingLength;
    // Named during window creation, after the commands exist.
    QString scratchRecording{};
};

// The three ways of keeping the last recording, each a copy of the scratch
// recording: the quick save `Save0` to the next numbered file, the same
// followed by opening the file (right press on the quick-save button), and
// `Save1`, "Save..." with a dialog, which remembers the folder chosen.
//
// Each first brings the device to rest (a running recording is ended through
// `Stop1`, so that the scratch file holds all of it) and leaves the recorder
// idle. Quick saves go into the remembered folder when it exists, else into
// the process's current directory; entering the remembered folder makes it
// the current directory. Errors are raised as FileError naming the file.
class SaveCommands {
public:
    // Sets the handlers of `Save0` and `Save1`.
    explicit SaveCommands(SaveCommandsContext context);
    SaveCommands(const SaveCommands&) = delete;
    SaveCommands& operator=(const SaveCommands&) = delete;

    // The scratch recording is named during window creation, after the
    // commands exist.
    void setScratchRecording(const QString& path) { context_.scratchRecording = path; }

    // A mouse press on the quick-save button: the right button saves and
    // opens the new file; any other button does nothing. Errors are reported.
    void onQuickSaveButtonPressed(Qt::MouseButton button);

private:
    void quickSave();
    void saveAs();

    // The quick save's steps; returns the path of the file written.
    QString saveToNextNumberedName();
    // A: a running recording is ended and saved into the scratch file.
    void stopRunningRecording();
    // B: the remembered folder becomes the current directory when it exists.
    // Returns the folder entered, empty when none.
    QString enterRememberedFolder();
    // D: stop, save and close, each failure dropped; the recorder looks idle.
    void bringDeviceToRest();

    SaveCommandsContext context_;
    Command& quickSaveCommand_;
    Command& stopCommand_;
};

} // namespace corvantis
