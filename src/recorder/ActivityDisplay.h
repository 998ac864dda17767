#pragma once

#include "recorder/Activity.h"

#include <functional>

namespace corvantis {

class RecorderView;

// The recorder's state display: the activity, which the main panel shows
// (and the panels inside it show through), and the pause indicator on the
// pause column. It keeps the state and shows it through the view.
class ActivityDisplay {
public:
    explicit ActivityDisplay(RecorderView& view);

    Activity activity() const { return activity_; }
    void setActivity(Activity activity);

    // Told of every change of the activity, after it is shown; one
    // listener, none by default.
    void setChangeListener(std::function<void(Activity)> listener) { changeListener_ = std::move(listener); }

    // The pause column shows the pause indicator.
    void showPauseIndicator();
    // The pause column shows the activity again.
    void hidePauseIndicator();
    bool pauseIndicatorShown() const { return pauseIndicatorShown_; }

private:
    RecorderView& view_;
    Activity activity_ = Activity::Idle;
    bool pauseIndicatorShown_ = false;
    std::function<void(Activity)> changeListener_;
};

} // namespace corvantis
