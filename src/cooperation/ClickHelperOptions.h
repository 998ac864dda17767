#pragma once

#include "cooperation/MarkerWindow.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

namespace corvantis {

class Command;
struct Commands;
class Shell;

// Where the two click helper programs are: beside the program file.
struct ClickHelperPaths {
    QString middle; // MiddleClickForCorvantis
    QString right;  // RightClickForCorvantis
};

// The options "Middle button in any program" and "Right button in any
// program": while one is ticked its marker window shows and its helper
// program is started again at every trigger, once per trigger (the helper
// copes with being started while it runs), as long as its file exists and
// can be executed. The recorder never stops a helper.
//
// Owns the handlers of MiddleButtonInAnyProgram0 and
// RightButtonInAnyProgram0 and the start timer tmStart, which runs from
// construction and ticks once after 1000 ms.
class ClickHelperOptions : public QObject {
    Q_OBJECT
public:
    using FocusMainWindow = std::function<void()>;

    // The marker windows may be null while they do not exist yet (they are
    // created after the main window): then the handlers leave them alone.
    ClickHelperOptions(const Commands& commands, ClickHelperPaths paths, Shell& shell, MarkerWindow* middleMarker,
                       MarkerWindow* rightMarker, FocusMainWindow focusMainWindow, QObject* parent = nullptr);

    void setMarkerWindows(MarkerWindow* middleMarker, MarkerWindow* rightMarker);

    // Offers each option only when its helper program file exists and can
    // be executed; made once, while the main window is created.
    static void offerOptions(const Commands& commands, const ClickHelperPaths& paths);

    // The option handlers: marker, focus, starts. The middle one also starts
    // the right helper when that option is on. The main window's shown
    // event and the restore from minimised run the middle handler.
    void applyMiddleButtonOption();
    void applyRightButtonOption();

    // The markers of both options, the focus, and a start of each ticked
    // helper: at the start timer's tick, and (through requestRefresh) on
    // the main window's activation and deactivation and when the recorder
    // becomes the foreground program or stops being it.
    void refresh();
    // A refresh once the events at hand are handled: the requests that one
    // real event brings (the window's activation and the application's
    // state change of one switch between programs) give one refresh.
    void requestRefresh();
    void onApplicationActivated() { requestRefresh(); }
    // For QGuiApplication::applicationStateChanged: a change to or from the
    // active state refreshes.
    void applicationStateChanged(Qt::ApplicationState state);

    // The tick of tmStart: stops it and refreshes.
    void onStartDelayElapsed();

    QTimer& startTimer() { return startDelay_; }

private:
    // What one handler run does: which markers follow their option, the
    // focus, and the starts of the ticked helpers (the right one always
    // when ticked, the middle one where asked).
    struct Parts {
        bool middleMarker;
        bool rightMarker;
        bool middleHelper;
    };
    void apply(Parts parts);

    Command& middleOption_;
    Command& rightOption_;
    ClickHelperPaths paths_;
    Shell& shell_;
    // Markers that are destroyed before the options are simply left alone.
    QPointer<MarkerWindow> middleMarker_;
    QPointer<MarkerWindow> rightMarker_;
    FocusMainWindow focusMainWindow_;
    QTimer startDelay_;
    bool active_ = false;
    bool refreshRequested_ = false;
};

} // namespace corvantis
