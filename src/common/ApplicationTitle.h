#pragma once

#include "common/Version.h"

#include <QString>

namespace corvantis {

// The program's title, shown on its message boxes and in the task bar.
inline QString applicationTitle()
{
    return QStringLiteral("Corvantis ") + QLatin1String(kVersion);
}

} // namespace corvantis
