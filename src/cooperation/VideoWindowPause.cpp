/*
 * Sets the pause command's handler. It runs the stop command, then presses Space in the first
 * top-level window of class "vlc" when one exists.
 */
#include "cooperation/VideoWindowPause.h"

#include "command/Command.h"
#include "cooperation/X11KeyPoster.h"
#include "platform/WindowServices.h"

namespace corvantis {

namespace {

constexpr std::uint32_t spaceKeysym = 0x20;

} // namespace

VideoWindowPause::VideoWindowPause(Command& pause, Command& stop, WindowServices& windows, X11KeyPoster& keys)
    : stop_(stop),
      windows_(windows),
      keys_(keys)
{
    pause.setHandler([this] { pauseVideo(); });
}

QByteArray VideoWindowPause::videoWindowClass()
{
    return QByteArrayLiteral("vlc");
}

void VideoWindowPause::pauseVideo()
{
    const auto video = windows_.findTopLevelWindow(videoWindowClass());
    stop_.execute();
    // postKeyPress reports failure by returning false; that result is dropped here.
    if (video)
        keys_.postKeyPress(*video, spaceKeysym);
}

} // namespace corvantis
