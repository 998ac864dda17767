#pragma once

#include <QByteArray>

namespace corvantis {

class Command;
class WindowServices;
class X11KeyPoster;

// The command DVDPause2, which nothing in the window runs: it stops the
// recorder and presses Space in the video player's window, which pauses or
// resumes the video. Owns the command's handler.
class VideoWindowPause {
public:
    // pause is DVDPause2, whose handler is set; stop is the recorder's Stop1.
    VideoWindowPause(Command& pause, Command& stop, WindowServices& windows, X11KeyPoster& keys);

    // The class of the player's video window: "vlc".
    static QByteArray videoWindowClass();

    // Looks for the video window, runs Stop1 whether or not it was found,
    // then posts a Space press and release to it; failures are ignored.
    void pauseVideo();

private:
    Command& stop_;
    WindowServices& windows_;
    X11KeyPoster& keys_;
};

} // namespace corvantis
