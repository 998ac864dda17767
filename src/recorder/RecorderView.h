#pragma once

#include <QColor>

namespace corvantis {

// What the recorder shows and touches on the window: the input focus on
// its two buttons, whether the say button can be used, and the colours of
// its state display. The window's widgets stand behind it in the program
// (ui/WidgetRecorderView.h).
class RecorderView {
public:
    virtual ~RecorderView() = default;

    virtual void focusRecordButton() = 0;
    virtual void focusSayButton() = 0;
    virtual bool sayButtonEnabled() const = 0;

    // The main panel's background, which the panels inside it show through.
    virtual void showMainColour(const QColor& colour) = 0;
    // The pause column gets a background of its own.
    virtual void showPauseColour(const QColor& colour) = 0;
    // The pause column has no background of its own again and shows the
    // main panel's.
    virtual void followMainColour() = 0;
};

} // namespace corvantis
