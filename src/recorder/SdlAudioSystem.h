#pragma once

#include <QString>

namespace corvantis {

// SDL's audio subsystem, started on first need (not at program start, which
// must stay fast) and shut down with this object. SDL counts its users, so
// several owners may each hold one.
class SdlAudioSystem {
public:
    SdlAudioSystem() = default;
    ~SdlAudioSystem();
    SdlAudioSystem(const SdlAudioSystem&) = delete;
    SdlAudioSystem& operator=(const SdlAudioSystem&) = delete;

    // Starts the subsystem unless this object already did; false with SDL's
    // reason in error.
    bool start(QString* error);
    // Shuts the subsystem down and starts it again. SDL keeps its connection
    // to the sound server for as long as the subsystem runs, so after the
    // server went away this is the only way to reach a new one. Call it only
    // when no device of this owner is open.
    bool restart(QString* error);
    bool isStarted() const { return m_started; }

private:
    void stop();

    bool m_started = false;
};

} // namespace corvantis
