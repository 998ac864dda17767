#include "SdlAudioSystem.h"

#include <SDL.h>

namespace corvantis {

SdlAudioSystem::~SdlAudioSystem()
{
    stop();
}

bool SdlAudioSystem::start(QString* error)
{
    if (m_started)
        return true;
    // SDL must not take over SIGINT/SIGTERM from the application, and the
    // sound server lists our streams under the program's name.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Corvantis");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error)
            *error = QStringLiteral("The sound system cannot be started: %1").arg(QString::fromUtf8(SDL_GetError()));
        return false;
    }
    m_started = true;
    return true;
}

bool SdlAudioSystem::restart(QString* error)
{
    stop();
    return start(error);
}

void SdlAudioSystem::stop()
{
    if (!m_started)
        return;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_started = false;
}

} // namespace corvantis
