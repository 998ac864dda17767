#pragma once

#include <QColor>

namespace corvantis {

// The colours of the recorder's state display: the main panel's colour is
// the recorder's state.
inline const QColor clRed{255, 0, 0};     // recording, or recording paused
inline const QColor clGreen{0, 128, 0};   // a say asked for, playing or paused
inline const QColor clBlack{0, 0, 0};     // idle
inline const QColor clBlue{0, 0, 255};    // the pause indicator

} // namespace corvantis
