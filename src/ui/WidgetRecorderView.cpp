#include "ui/WidgetRecorderView.h"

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

void WidgetRecorderView::showMainColour(const QColor& colour)
{
    widgets_.mainPanel->fillWith(colour);
}

void WidgetRecorderView::showPauseColour(const QColor& colour)
{
    widgets_.pausePanel->fillWith(colour);
}

void WidgetRecorderView::followMainColour()
{
    // Without a colour of its own the column shows the main panel's.
    widgets_.pausePanel->showWhatLiesBeneath();
}

} // namespace corvantis
