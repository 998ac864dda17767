#pragma once

#include "command/Commands.h"
#include "common/FileLocations.h"
#include "settings/WindowSettings.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace corvantis {

class ActivityDisplay;
class AfterFirstFrame;
class ClickHelperOptions;
class CommandTable;
class Dialogs;
class DroppedFiles;
class ErrorReporter;
class FileDialogs;
class HandsFreeTakes;
class KeyResolver;
class MainWindow;
class MarkerWindow;
class MprisBus;
class PlayersFollowRecorder;
class PlayersStopAtSentenceEnd;
class ProgramOptions;
class PopupMenus;
class ReaderPrograms;
class RecordSayController;
class ReplaceConfirmation;
class SaveCommands;
class Shell;
class SoundDevice;
class TerminationSignals;
class TranslationCommands;
class VideoPlayer;
class VideoWindowPause;
class WidgetRecorderView;
class WidgetWindowFrame;
class WindowServices;
class WindowMessageFilter;
class WindowSettingsApplier;
class X11KeyPoster;

// What the program reaches the desktop through: the real services in the
// program, doubles in the tests.
struct ProgramServices {
    SoundDevice& device;
    ErrorReporter& reporter;
    Dialogs& dialogs;
    FileDialogs& fileDialogs;
    ReplaceConfirmation& replaceConfirmation;
    Shell& shell;
    WindowServices& windows;
    QString exeFilePath;      // the running program file
    QString runtimeFolder;    // the per-user folder of the scratch recording
    QStringList videoPlayers; // where a video player is looked for, in order
};

// The recorder put together: it owns the main window and every part of the
// program, binds commands to their handlers and controls, and runs the
// steps of creation (in its constructor) and of shutdown (in its
// destructor) in their order, each a call into the part that owns it.
class Program : public QObject {
    Q_OBJECT
public:
    explicit Program(ProgramServices services);
    ~Program() override;

    MainWindow& window() { return *window_; }
    const FileLocations& locations() const { return locations_; }
    CommandTable& commandTable() { return *commandTable_; }
    const Commands& commands() const { return *commands_; }
    RecordSayController& controller() { return *controller_; }
    ActivityDisplay& activityDisplay() { return *display_; }
    PopupMenus& menus() { return *menus_; }
    WindowSettings& windowSettings() { return windowSettings_; }
    MarkerWindow* middleMarker() { return middleMarker_.get(); }
    MarkerWindow* rightMarker() { return rightMarker_.get(); }

    // Window message 1024 from another program: the record/say toggle.
    void toggleRecordSay();

private:
    void bindControls();
    void receiveMessagesAndSignals();
    void connectWindowEvents();
    void createMarkerWindows();
    void runAfterFirstFrame();

    // The steps of creation and shutdown.
    void runCreationSteps();
    void runShutdownSteps();
    void moveEarlierSettings();
    void computeLocations();
    void offerClickOptions();
    void makeEnglishTranslation();
    void applyCurrentTranslation();
    void computeScratchRecording();
    void loadWindowSettings();
    void acceptDroppedFiles(bool accept);
    void deleteScratchRecording();
    void loadProgramOptions();
    // The options file, read at its first use.
    ProgramOptions& programOptions();
    void letPlayersFollowRecorder();
    void stopPlayersAtSentenceEnds();
    void takeHandsFree();

    void onActivated();
    void onDeactivated();
    void exitProgram();
    void showAbout();
    void openMicrophoneSettings();
    void showHelp();

    ProgramServices services_;
    FileLocations locations_;
    WindowSettings windowSettings_;

    // The window goes last: everything below refers to it.
    std::unique_ptr<MainWindow> window_;
    CommandTable* commandTable_ = nullptr; // a child of the window, after its panels, as translations walk it
    std::optional<Commands> commands_;
    std::unique_ptr<WidgetRecorderView> recorderView_;
    std::unique_ptr<ActivityDisplay> display_;
    std::unique_ptr<RecordSayController> controller_;
    std::unique_ptr<TranslationCommands> translation_;
    std::unique_ptr<SaveCommands> saveCommands_;
    std::unique_ptr<WidgetWindowFrame> frame_;
    std::unique_ptr<WindowSettingsApplier> settingsApplier_;
    std::unique_ptr<ReaderPrograms> readers_;
    std::unique_ptr<VideoPlayer> videoPlayer_;
    std::unique_ptr<DroppedFiles> droppedFiles_;
    std::unique_ptr<X11KeyPoster> keyPoster_;
    std::unique_ptr<VideoWindowPause> videoPause_;
    std::unique_ptr<ClickHelperOptions> clickOptions_;
    std::unique_ptr<PopupMenus> menus_;
    std::unique_ptr<KeyResolver> keyResolver_;
    std::unique_ptr<MarkerWindow> middleMarker_;
    std::unique_ptr<MarkerWindow> rightMarker_;
    // Message 1024 from other programs, and the termination signals that
    // end the program as closing its window does.
    std::unique_ptr<WindowMessageFilter> recordSayMessages_;
    std::unique_ptr<TerminationSignals> termination_;
    // What waits until the window has shown its first frame.
    std::unique_ptr<AfterFirstFrame> afterFirstFrame_;

    // Options beyond the settings record, and the media players that pause
    // while the user records.
    std::unique_ptr<ProgramOptions> options_;
    std::unique_ptr<MprisBus> mprisBus_;
    std::unique_ptr<PlayersFollowRecorder> playersFollow_;
    std::unique_ptr<PlayersStopAtSentenceEnd> playersStop_;
    std::unique_ptr<HandsFreeTakes> handsFree_;
};

} // namespace corvantis
