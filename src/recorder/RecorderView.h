#pragma once

#include "recorder/Activity.h"

namespace corvantis {

// What the recorder shows and touches on the window: the input focus on
// its two buttons, whether the say button can be used, and its state
// display. The window's widgets stand behind it in the program
// (ui/WidgetRecorderView.h).
class RecorderView {
public:
    virtual ~RecorderView() = default;

    virtual void focusRecordButton() = 0;
    virtual void focusSayButton() = 0;
    virtual bool sayButtonEnabled() const = 0;

    // The main panel shows the activity, and the panels inside it show
    // through.
    virtual void showActivity(Activity activity) = 0;
    // The pause column shows the pause indicator.
    virtual void showPauseIndicator() = 0;
    // The pause column shows the main panel's activity again.
    virtual void hidePauseIndicator() = 0;
    // While recording: no sound at all comes from the input (shown), or it
    // comes again. A hint that stops nothing; it goes with the recording.
    virtual void showNoSoundHint(bool /*shown*/) {}
};

} // namespace corvantis
