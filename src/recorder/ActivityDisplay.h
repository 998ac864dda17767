#pragma once

#include <QColor>

namespace corvantis {

class RecorderView;

// The recorder's state display: the background colour of the main panel
// (the activity colour, which the panels inside it show through) and the
// pause column, which either shows the activity colour or turns blue. It
// keeps the state and shows it through the view.
class ActivityDisplay {
public:
    explicit ActivityDisplay(RecorderView& view);

    QColor activityColour() const { return activityColour_; }
    void setActivityColour(const QColor& colour);

    // The pause column turns blue.
    void showPauseIndicator();
    // The pause column shows the activity colour again.
    void followActivityColour();
    bool pauseIndicatorShown() const { return pauseIndicatorShown_; }

private:
    RecorderView& view_;
    QColor activityColour_;
    bool pauseIndicatorShown_ = false;
};

} // namespace corvantis
