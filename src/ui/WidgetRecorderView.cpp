#include "ui/WidgetRecorderView.h"

#include "command/Command.h"
#include "recorder/ActivityColour.h"
#include "ui/ColourPanel.h"

namespace corvantis {

WidgetRecorderView::WidgetRecorderView(RecorderWidgets widgets, StateTexts texts) : widgets_(widgets), texts_(texts)
{
    // A translation changes the words while the state stays.
    for (const Command* command : {texts_.idle, texts_.recording, texts_.saying, texts_.paused})
        if (command)
            QObject::connect(command, &Command::changed, &connections_, [this] { sayState(); });
}

void WidgetRecorderView::sayState()
{
    // The pause column's own colour is the pause indicator; otherwise the
    // main colour tells the state.
    const std::optional<QColor> main = widgets_.mainPanel->fill();
    const Command* state = texts_.idle;
    if (widgets_.pausePanel->fill())
        state = texts_.paused;
    else if (main == clRed)
        state = texts_.recording;
    else if (main == clGreen)
        state = texts_.saying;
    if (!state)
        return;
    widgets_.mainPanel->setStateWords(state->caption(), state->hint());
}

void WidgetRecorderView::focusRecordButton()
{
    widgets_.recordButton->setFocus();
}

void WidgetRecorderView::focusSayButton()
{
    widgets_.sayButton->setFocus();
}

bool WidgetRecorderView::sayButtonEnabled() const
{
    return widgets_.sayButton->isEnabled();
}

void WidgetRecorderView::showMainColour(const QColor& colour)
{
    widgets_.mainPanel->fillWith(colour);
    sayState();
}

void WidgetRecorderView::showPauseColour(const QColor& colour)
{
    widgets_.pausePanel->fillWith(colour);
    sayState();
}

void WidgetRecorderView::followMainColour()
{
    // Without a colour of its own the column shows the main panel's.
    widgets_.pausePanel->showWhatLiesBeneath();
    sayState();
}

} // namespace corvantis
