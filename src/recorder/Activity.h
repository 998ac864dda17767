#pragma once

namespace corvantis {

// What the recorder is doing, as its state display shows it.
enum class Activity {
    Idle,      // nothing, or a say that has ended
    Recording, // recording, or a recording paused
    Saying,    // a say asked for, playing or paused
};

} // namespace corvantis
