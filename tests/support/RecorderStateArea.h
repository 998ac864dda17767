#pragma once

#include <QPoint>

#include <array>

namespace corvantis::test {

// What the recorder's window shows of its state, as a pixel of the area
// right of the "Record" button: black idle, red recording, green saying.
using Colour = std::array<int, 3>;
inline const Colour black{0, 0, 0};
inline const Colour red{255, 0, 0};
inline const Colour green{0, 128, 0};

// Where that area is, in the window's own coordinates.
inline const QPoint stateArea(145, 25);

} // namespace corvantis::test
