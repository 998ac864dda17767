#pragma once

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>

namespace corvantis::bench {

// The whole number that follows the option on the command line (as in
// "--cycles 5"), at least minimum; fallback when the option is not given.
inline int intOption(const char* option, int fallback, int minimum)
{
    const QStringList arguments = QCoreApplication::arguments();
    const auto at = arguments.indexOf(QString::fromLatin1(option));
    if (at < 0 || at + 1 >= arguments.size())
        return fallback;
    return std::max(minimum, arguments.at(at + 1).toInt());
}

} // namespace corvantis::bench
