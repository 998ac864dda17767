/*
 * Quick saves are named by padding the number with zeros to three digits and appending ".wav". The
 * first free number is found by testing each name in turn with lstat.
 */
#include "saving/NumberedNames.h"

#include <QFile>

#include <sys/stat.h>

namespace corvantis {

QString numberedName(std::uint64_t number)
{
    // The width is a minimum, so 7 gives 007.wav while 1234 gives 1234.wav.
    return QStringLiteral("%1.wav").arg(number, 3, 10, QLatin1Char('0'));
}

std::uint64_t nextFreeNumber(const QString& folder, std::uint64_t from)
{
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    for (std::uint64_t number = from;; ++number) {
        struct stat status {};
        if (::lstat(QFile::encodeName(prefix + numberedName(number)).constData(), &status) != 0)
            return number;
    }
}

QString NextNumberedName(const QString& folder)
{
    return numberedName(nextFreeNumber(folder));
}

} // namespace corvantis
