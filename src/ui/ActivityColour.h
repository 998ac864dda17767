#pragma once

#include "recorder/Activity.h"

#include <QColor>

namespace corvantis {

// The colours of the recorder's state display.
inline const QColor recordingRed{255, 0, 0};
inline const QColor sayingGreen{0, 128, 0};
inline const QColor idleBlack{0, 0, 0};
inline const QColor pauseBlue{0, 0, 255}; // the pause indicator

// The main panel's colour for each activity.
inline QColor activityColour(Activity activity)
{
    switch (activity) {
    case Activity::Recording:
        return recordingRed;
    case Activity::Saying:
        return sayingGreen;
    case Activity::Idle:
        break;
    }
    return idleBlack;
}

} // namespace corvantis
