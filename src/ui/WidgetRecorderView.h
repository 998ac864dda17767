#pragma once

#include "recorder/RecorderView.h"

#include <QObject>

class QWidget;

namespace corvantis {

class ColourPanel;
class Command;

// The window's widgets that the recorder reaches.
struct RecorderWidgets {
    ColourPanel* mainPanel = nullptr;
    ColourPanel* pausePanel = nullptr;
    QWidget* recordButton = nullptr;
    QWidget* sayButton = nullptr;
};

// The translatable words for each state that the colours show: a command's
// caption names the state, its hint describes it.
struct StateTexts {
    const Command* idle = nullptr;
    const Command* recording = nullptr;
    const Command* saying = nullptr;
    const Command* paused = nullptr;
    const Command* noSound = nullptr;
};

// The recorder's view on Qt widgets: focus on the buttons, and the colours
// of the two panels (ui/ActivityColour.h). The main panel also says the
// state in words, for those who cannot tell red from green and for screen
// readers: its accessible name, accessible description and tooltip follow
// the activity, the pause indicator and the translation in force.
class WidgetRecorderView : public RecorderView {
public:
    explicit WidgetRecorderView(RecorderWidgets widgets, StateTexts texts = {});

    void focusRecordButton() override;
    void focusSayButton() override;
    bool sayButtonEnabled() const override;

    void showActivity(Activity activity) override;
    void showPauseIndicator() override;
    void hidePauseIndicator() override;
    // Shown, the hint also appears over the main panel for a while.
    void showNoSoundHint(bool shown) override;

private:
    // The state that the panels show now, in words on the main panel.
    void sayState();

    RecorderWidgets widgets_;
    StateTexts texts_;
    Activity activity_ = Activity::Idle;
    bool pauseIndicatorShown_ = false;
    bool noSoundHintShown_ = false;
    // The receiver of the commands' changes, gone with the view.
    QObject connections_;
};

} // namespace corvantis
