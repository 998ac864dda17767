#include "sound/contract/SoundDevice.h"

namespace corvantis {

void stopSaveAndClose(SoundDevice& device)
{
    try {
        device.stop();
    } catch (const DeviceNotOpenError&) {
    }
    try {
        device.save();
    } catch (const DeviceNotOpenError&) {
        // No device open: nothing to save.
    }
    try {
        device.close();
    } catch (const DeviceNotOpenError&) {
    }
}

} // namespace corvantis
