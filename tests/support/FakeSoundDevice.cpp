/*
 * Scripts a sound device for tests: open, close and each device operation log their name,
 * operations throw DeviceNotOpenError unless the device is open, and the mode changes only as the
 * calls and the test drive it.
 */
#include "FakeSoundDevice.h"

namespace corvantis::test {

void FakeSoundDevice::needsOpenDevice(const char* operation)
{
    log << QString::fromLatin1(operation);
    if (!open_)
        throw DeviceNotOpenError(QStringLiteral("No MCI device open"));
}

void FakeSoundDevice::open()
{
    log << QStringLiteral("open");
    // Closing first resets the mode; its log entry is then dropped, so a reopen logs only "open".
    close();
    log.removeLast();
    if (!openFailure.isEmpty())
        throw DeviceNotOpenError(openFailure);
    open_ = true;
    mode_ = PlayerMode::Stopped;
}

PlayerMode FakeSoundDevice::mode()
{
    // The answer is taken before the hook runs, so any change the hook makes shows only at the
    // next query.
    const PlayerMode answer = mode_;
    if (afterModeQuery)
        afterModeQuery();
    return answer;
}

void FakeSoundDevice::close()
{
    log << QStringLiteral("close");
    open_ = false;
    mode_ = PlayerMode::NotReady;
}

void FakeSoundDevice::record()
{
    needsOpenDevice("record");
    // A refused record keeps the mode and stores the reason, possibly empty, as lastError.
    if (!recordRefusal.isEmpty() || refuseRecordWithoutReason) {
        lastError_ = recordRefusal;
        return;
    }
    mode_ = PlayerMode::Recording;
}

void FakeSoundDevice::stop()
{
    needsOpenDevice("stop");
    mode_ = PlayerMode::Stopped;
}

void FakeSoundDevice::pause()
{
    needsOpenDevice("pause");
    // Toggles between Playing and Paused; other modes stay as they are.
    if (mode_ == PlayerMode::Playing)
        mode_ = PlayerMode::Paused;
    else if (mode_ == PlayerMode::Paused)
        mode_ = PlayerMode::Playing;
}

void FakeSoundDevice::resume()
{
    needsOpenDevice("resume");
    mode_ = PlayerMode::Playing;
}

void FakeSoundDevice::seek(std::int64_t)
{
    needsOpenDevice("seek");
}

void FakeSoundDevice::play()
{
    needsOpenDevice("play");
    mode_ = PlayerMode::Playing;
}

void FakeSoundDevice::save()
{
    needsOpenDevice("save");
    if (!saveFailure.isEmpty()) {
        lastError_ = saveFailure;
        throw SaveError(saveFailure);
    }
    ++saves;
}

void FakeSoundDevice::finishPlayback()
{
    if (mode_ == PlayerMode::Playing)
        mode_ = PlayerMode::Stopped;
}

void FakeSoundDevice::failCapture(const QString& reason)
{
    // Only a running recording can fail; otherwise nothing changes and the listener is not called.
    if (mode_ != PlayerMode::Recording)
        return;
    mode_ = PlayerMode::Stopped;
    lastError_ = reason;
    if (listener_)
        listener_(reason);
}

} // namespace corvantis::test
