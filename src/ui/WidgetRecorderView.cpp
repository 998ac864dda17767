#include "ui/WidgetRecorderView.h"

#include "ui/ActivityColour.h"
#include "ui/ColourPanel.h"

namespace corvantis {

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
    widgets_.mainPanel->fillWith(activityColour(activity));
}

void WidgetRecorderView::showPauseIndicator()
{
    widgets_.pausePanel->fillWith(clBlue);
}

void WidgetRecorderView::hidePauseIndicator()
{
    // Without a colour of its own the column shows the main panel's.
    widgets_.pausePanel->showWhatLiesBeneath();
}

} // namespace corvantis
