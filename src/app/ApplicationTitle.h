#pragma once

#include <QString>

namespace corvantis {

// The program's title, shown on its message boxes.
inline QString applicationTitle()
{
    return QStringLiteral("Corvantis 11.2.0");
}

} // namespace corvantis
