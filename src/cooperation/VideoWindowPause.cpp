#include "cooperation/VideoWindowPause.h"

#include "command/CommandTable.h"
#include "cooperation/X11KeyPoster.h"
#include "platform/WindowServices.h"

namespace corvantis {

namespace {

constexpr std::uint32_t spaceKeysym = 0x20;

} // namespace

VideoWindowPause::VideoWindowPause(CommandTable& commands, WindowServices& windows, X11KeyPoster& keys)
    : commands_(commands),
      windows_(windows),
      keys_(keys)
{
    Command* command = commands_.find(QStringLiteral("DVDPause2"));
    if (!command)
        command = commands_.add(QStringLiteral("DVDPause2"));
    command->setHandler([this] { pauseVideo(); });
}

QByteArray VideoWindowPause::videoWindowClass()
{
    return QByteArrayLiteral("vlc");
}

void VideoWindowPause::pauseVideo()
{
    const auto video = windows_.findTopLevelWindow(videoWindowClass());
    commands_[QStringLiteral("Stop1")].execute();
    if (video)
        keys_.postKeyPress(*video, spaceKeysym);
}

} // namespace corvantis
