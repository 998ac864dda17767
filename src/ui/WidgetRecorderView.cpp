#include "ui/WidgetRecorderView.h"

#include "command/Command.h"
#include "ui/ActivityColour.h"
#include "ui/ColourPanel.h"

#include <QToolTip>

namespace corvantis {

WidgetRecorderView::WidgetRecorderView(RecorderWidgets widgets, StateTexts texts) : widgets_(widgets), texts_(texts)
{
    // A translation changes the words while the state stays.
    for (const Command* command : {texts_.idle, texts_.recording, texts_.saying, texts_.paused, texts_.noSound})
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
    else if (activity_ == Activity::Recording && noSoundHintShown_ && texts_.noSound)
        state = texts_.noSound;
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
    // The hint is about the recording that ran.
    if (activity != Activity::Recording)
        noSoundHintShown_ = false;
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

void WidgetRecorderView::showNoSoundHint(bool shown)
{
    noSoundHintShown_ = shown && activity_ == Activity::Recording;
    sayState();
    // Over the panel, where the learner looks, without stopping anything;
    // it goes by itself.
    if (noSoundHintShown_ && texts_.noSound && widgets_.mainPanel->isVisible())
        QToolTip::showText(widgets_.mainPanel->mapToGlobal(widgets_.mainPanel->rect().center()), texts_.noSound->hint(),
                           widgets_.mainPanel);
    else if (!noSoundHintShown_)
        QToolTip::hideText();
}

void WidgetRecorderView::hidePauseIndicator()
{
    // Without a colour of its own the column shows the main panel's.
    pauseIndicatorShown_ = false;
    widgets_.pausePanel->showWhatLiesBeneath();
    sayState();
}

} // namespace corvantis
