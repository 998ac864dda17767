#include "ui/WidgetRecorderView.h"

#include "command/Command.h"
#include "ui/ActivityColour.h"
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
    // The pause indicator tells the state while it is shown; otherwise the
    // activity does.
    const Command* state = texts_.idle;
    if (pauseIndicatorShown_)
        state = texts_.paused;
    else if (activity_ == Activity::Recording)
        state = texts_.recording;
    else if (activity_ == Activity::Saying)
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

void WidgetRecorderView::showActivity(Activity activity)
{
    activity_ = activity;
    widgets_.mainPanel->fillWith(activityColour(activity));
    sayState();
}

void WidgetRecorderView::showPauseIndicator()
{
    pauseIndicatorShown_ = true;
    widgets_.pausePanel->fillWith(pauseBlue);
    sayState();
}

void WidgetRecorderView::hidePauseIndicator()
{
    // Without a colour of its own the column shows the main panel's.
    pauseIndicatorShown_ = false;
    widgets_.pausePanel->showWhatLiesBeneath();
    sayState();
}

} // namespace corvantis
