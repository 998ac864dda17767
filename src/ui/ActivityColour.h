#pragma once

#include "recorder/Activity.h"

#include <QColor>

namespace corvantis {

// The colours of the recorder's state display.
inline const QColor clRed{255, 0, 0};
inline const QColor clGreen{0, 128, 0};
inline const QColor clBlack{0, 0, 0};
inline const QColor clBlue{0, 0, 255}; // the pause indicator

// The main panel's colour for each activity.
inline QColor activityColour(Activity activity)
{
    switch (activity) {
    case Activity::Recording:
        return clRed;
    case Activity::Saying:
        return clGreen;
    case Activity::Idle:
        break;
    }
    return clBlack;
}

} // namespace corvantis
