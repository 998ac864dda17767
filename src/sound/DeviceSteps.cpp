#include "sound/DeviceSteps.h"

namespace corvantis {

void stopSaveAndClose(SoundDevice& device)
{
    try {
        device.stop();
    } catch (const EMCIDeviceError&) {
    }
    try {
        device.save();
    } catch (const EMCIDeviceError&) {
        // No device open: nothing to save.
    }
    try {
        device.close();
    } catch (const EMCIDeviceError&) {
    }
}

} // namespace corvantis
