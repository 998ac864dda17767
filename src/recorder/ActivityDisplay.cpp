#include "recorder/ActivityDisplay.h"

#include "recorder/ActivityColour.h"
#include "recorder/RecorderView.h"

namespace corvantis {

ActivityDisplay::ActivityDisplay(RecorderView& view) : view_(view), activityColour_(clBlack)
{
    view_.showMainColour(activityColour_);
    view_.followMainColour();
}

void ActivityDisplay::setActivityColour(const QColor& colour)
{
    if (colour == activityColour_)
        return;
    activityColour_ = colour;
    view_.showMainColour(colour);
}

void ActivityDisplay::showPauseIndicator()
{
    if (pauseIndicatorShown_)
        return;
    pauseIndicatorShown_ = true;
    view_.showPauseColour(clBlue);
}

void ActivityDisplay::followActivityColour()
{
    if (!pauseIndicatorShown_)
        return;
    pauseIndicatorShown_ = false;
    view_.followMainColour();
}

} // namespace corvantis
