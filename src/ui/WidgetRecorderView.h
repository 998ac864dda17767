#pragma once

#include "recorder/RecorderView.h"

class QWidget;

namespace corvantis {

class ColourPanel;

// The window's widgets that the recorder reaches.
struct RecorderWidgets {
    ColourPanel* mainPanel = nullptr;
    ColourPanel* pausePanel = nullptr;
    QWidget* recordButton = nullptr;
    QWidget* sayButton = nullptr;
};

// The recorder's view on Qt widgets: focus on the buttons, and the colours
// of the two panels.
class WidgetRecorderView : public RecorderView {
public:
    explicit WidgetRecorderView(RecorderWidgets widgets) : widgets_(widgets) {}

    void focusRecordButton() override;
    void focusSayButton() override;
    bool sayButtonEnabled() const override;

    void showMainColour(const QColor& colour) override;
    void showPauseColour(const QColor& colour) override;
    void followMainColour() override;

private:
    RecorderWidgets widgets_;
};

} // namespace corvantis
