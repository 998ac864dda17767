#pragma once

#include "sound/contract/SoundDevice.h"

namespace corvantis {

// Stop, save, close: how a take reaches its file. Failures of the device are
// dropped, except a failed save: that raises SaveError and leaves the
// device open, the take in it, so that it can still be played and saved.
void stopSaveAndClose(SoundDevice& device);

} // namespace corvantis
