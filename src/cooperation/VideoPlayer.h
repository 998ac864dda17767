#pragma once

#include <QString>
#include <QStringList>

namespace corvantis {

class Shell;

// The video player that dropped files are opened in: the first program
// found at its places, started with the file as its one argument.
class VideoPlayer {
public:
    // places: where to look, in order; tests put stand-ins there.
    explicit VideoPlayer(Shell& shell, QStringList places = defaultPlaces());

    // "/usr/bin/vlc", then "/usr/bin/mpv".
    static QStringList defaultPlaces();

    // The first place that holds a file; empty when none does.
    QString find() const;

    // Starts the player with file as its single argument, whatever the name
    // holds (spaces, quotes, any length); with no player, nothing happens.
    void open(const QString& file);

private:
    Shell& shell_;
    QStringList places_;
};

} // namespace corvantis
