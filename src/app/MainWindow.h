#pragma once

#include "FileLocations.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QPushButton;
class QToolButton;

namespace corvantis {

class ActivityDisplay;
class CommandTable;
class Dialogs;
class ErrorReporter;
class KeyResolver;
class PopupMenus;
class RecordSayController;
class Shell;
class SoundDevice;
class WindowServices;

// What the main window is built from: the sound device, the program's file
// and folders, and the services it reaches the desktop through.
struct MainWindowContext {
    SoundDevice& device;
    ErrorReporter& reporter;
    Dialogs& dialogs;
    Shell& shell;
    WindowServices& windows;
    QString exeFilePath;     // the running program file
    QString runtimeFolder;   // the per-user folder of the scratch recording
};

// The recorder's one window: two large buttons "Record" and "Say", a column
// with pause, quick save and an option box, and around them the coloured
// area that shows what the recorder is doing.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(MainWindowContext context);
    ~MainWindow() override;

    const FileLocations& locations() const { return locations_; }
    CommandTable& commands() { return *commands_; }
    RecordSayController& controller() { return *controller_; }
    ActivityDisplay& activityDisplay() { return *display_; }
    PopupMenus& menus() { return *menus_; }

    // Window message 1024 from another program: the record/say toggle.
    void WMUser();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void bindControls();
    void FormCreate();
    void FormDestroy();
    void FormResize();
    void FormActivate();
    void FormDeactivate();
    void Exit1Execute();
    void About1Execute();
    void Microphone1Execute();
    void Help1Execute();

    // Steps of creation and shutdown that belong to other parts of the
    // program; each is filled by the part that owns it.
    void loadWindowSettings();
    void saveWindowSettings();
    void acceptDroppedFiles(bool accept);
    void refreshClickHelpers();

    void applyMinimumOuterSize();

    MainWindowContext context_;
    FileLocations locations_;

    QWidget* PnForm_ = nullptr;
    QWidget* PnMain_ = nullptr;
    QWidget* pnMain2_ = nullptr;
    QWidget* PnRecord_ = nullptr;
    QPushButton* BtRecord_ = nullptr;
    QWidget* PnSay_ = nullptr;
    QPushButton* BtSay_ = nullptr;
    QWidget* pnPause_ = nullptr;
    QToolButton* SpeedButton1_ = nullptr;
    QToolButton* sbS_ = nullptr;
    QCheckBox* CheckBox1_ = nullptr;
    QCheckBox* cbMiddleButtonInAnyProgram_ = nullptr;

    CommandTable* commands_ = nullptr;
    std::unique_ptr<ActivityDisplay> display_;
    RecordSayController* controller_ = nullptr;
    std::unique_ptr<PopupMenus> menus_;
    KeyResolver* keyResolver_ = nullptr;
};

} // namespace corvantis
