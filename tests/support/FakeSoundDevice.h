#pragma once

#include "sound/contract/SoundDevice.h"

#include <QStringList>

#include <functional>

namespace corvantis::test {

// A scripted sound device: it keeps only the mode and a log of the calls,
// and lets a test end a playback, refuse to record or fail to open exactly
// when it wants, which real sound cannot do on demand.
class FakeSoundDevice : public SoundDevice {
public:
    void setFileName(const QString& path) override { fileName_ = path; }
    QString fileName() const override { return fileName_; }

    void open() override;
    void close() override;
    void record() override;
    void stop() override;
    void pause() override;
    void resume() override;
    void seek(std::int64_t position) override;
    void play() override;
    void save() override;
    PlayerMode mode() override;
    QString lastError() const override { return lastError_; }
    void setCaptureFailureListener(FailureListener listener) override { listener_ = std::move(listener); }

    // The playback that runs comes to its end.
    void finishPlayback();
    // The sound system refuses or loses the recording that runs, later than
    // record() returned, as a real server does; left says whether any sound
    // had come by then.
    void failCapture(const QString& reason, CaptureLeft left);

    bool isOpen() const { return open_; }
    QStringList log;
    QString openFailure;                    // when set, open() raises it
    QString recordRefusal;                  // when set, record() is refused with it
    bool refuseRecordWithoutReason = false; // record() is refused and says nothing
    // Runs after each mode query has taken its answer: a test acts on the
    // moment the recorder looks.
    std::function<void()> afterModeQuery;
    QString saveFailure; // when set, save() fails with it
    int saves = 0;

private:
    void needsOpenDevice(const char* operation);

    QString fileName_;
    bool open_ = false;
    PlayerMode mode_ = PlayerMode::NotReady;
    QString lastError_;
    FailureListener listener_;
};

} // namespace corvantis::test
