#pragma once

#include <cstdint>

namespace corvantis {

// The mode that the sound device reports.
enum class PlayerMode : std::uint8_t {
    NotReady = 0,
    Stopped = 1,
    Playing = 2,
    Recording = 3,
    Seeking = 4,
    Paused = 5,
    Open = 6,
};

// Whether the device is busy with the recording: capturing it, or playing
// it (a paused playback included).
constexpr bool isBusy(PlayerMode mode)
{
    return mode == PlayerMode::Recording || mode == PlayerMode::Playing || mode == PlayerMode::Paused;
}

} // namespace corvantis
