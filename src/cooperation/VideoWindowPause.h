#pragma once

#include <QByteArray>

namespace corvantis {

class CommandTable;
class WindowServices;
class X11KeyPoster;

// The command DVDPause2, which nothing in the window runs: it stops the
// recorder and presses Space in the video player's window, which pauses or
// resumes the video. Owns the command's handler; adds the command to the
// table when the table has none.
class VideoWindowPause {
public:
    VideoWindowPause(CommandTable& commands, WindowServices& windows, X11KeyPoster& keys);

    // The class of the player's video window: "vlc".
    static QByteArray videoWindowClass();

    // Looks for the video window, runs Stop1 whether or not it was found,
    // then posts a Space press and release to it; failures are ignored.
    void pauseVideo();

private:
    CommandTable& commands_;
    WindowServices& windows_;
    X11KeyPoster& keys_;
};

} // namespace corvantis
