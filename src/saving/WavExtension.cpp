/*
 * Appends ".wav" unless the file-name part has no dot or already ends in ".wav" in any case.
 */
#include "saving/WavExtension.h"

namespace corvantis {

QString withWavExtension(const QString& target)
{
    const qsizetype nameStart = target.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = target.lastIndexOf(QLatin1Char('.'));
    // A dot found only in the folder part does not count, so rec.d/take stays as it is.
    if (dot < nameStart)
        return target;
    const QString extension = target.mid(dot);
    if (extension.compare(QLatin1String(".wav"), Qt::CaseInsensitive) == 0)
        return target;
    return target + QStringLiteral(".wav");
}

} // namespace corvantis
