/*
 * Keeps the recorder's activity and pause-indicator state and passes only real changes to the view
 * and the listener; a call that sets the state already held does nothing.
 */
#include "recorder/ActivityDisplay.h"

#include "recorder/RecorderView.h"

namespace corvantis {

ActivityDisplay::ActivityDisplay(RecorderView& view) : view_(view)
{
    // The guards in the setters would skip these calls, so the constructor shows the starting Idle
    // state and the hidden indicator directly.
    view_.showActivity(activity_);
    view_.hidePauseIndicator();
}

void ActivityDisplay::setActivity(Activity activity)
{
    if (activity == activity_)
        return;
    activity_ = activity;
    view_.showActivity(activity);
    if (changeListener_)
        changeListener_(activity);
}

void ActivityDisplay::showPauseIndicator()
{
    if (pauseIndicatorShown_)
        return;
    pauseIndicatorShown_ = true;
    view_.showPauseIndicator();
}

void ActivityDisplay::hidePauseIndicator()
{
    if (!pauseIndicatorShown_)
        return;
    pauseIndicatorShown_ = false;
    view_.hidePauseIndicator();
}

} // namespace corvantis
