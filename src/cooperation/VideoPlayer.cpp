/*
 * Checks a list of paths in order and starts the first one that exists as a file, passing the
 * given file as its single argument.
 */
#include "cooperation/VideoPlayer.h"

#include "platform/Shell.h"

#include <QFileInfo>

namespace corvantis {

VideoPlayer::VideoPlayer(Shell& shell, QStringList places) : shell_(shell), places_(std::move(places)) {}

QStringList VideoPlayer::defaultPlaces()
{
    return {QStringLiteral("/usr/bin/vlc"), QStringLiteral("/usr/bin/mpv")};
}

QString VideoPlayer::find() const
{
    for (const QString& place : places_) {
        if (QFileInfo(place).isFile())
            return place;
    }
    return {};
}

void VideoPlayer::open(const QString& file)
{
    const QString player = find();
    // With no player found, open returns without telling the caller.
    if (player.isEmpty())
        return;
    shell_.startProgram(player, {file});
}

} // namespace corvantis
