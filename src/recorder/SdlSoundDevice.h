#pragma once

#include "PlaybackEndEstimate.h"
#include "SampleStore.h"
#include "SdlAudioSystem.h"
#include "SoundDevice.h"

#include <QString>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvantis {

// The real sound device: records from the default input and plays to the
// default output through SDL2's queue interface, keeps the recording in
// memory as 16-bit mono 44.1 kHz samples and loads and saves it as WAV.
//
// Everything happens on the user-interface thread: while recording or
// playing, a precise Qt timer moves captured sound from SDL's queue into the
// recording and keeps SDL's playback queue topped up. SDL's own audio thread
// does the rest, so there is no thread or lock here.
//
// The playback device is opened with the recording (and again during each
// recording when it was released), paused, so that play() only queues sound;
// it is released after a while of idleness. The capture device is opened by
// record() and closed when the recording ends.
class SdlSoundDevice : public SoundDevice {
public:
    static constexpr int kSampleRate = 44100;

    SdlSoundDevice();
    ~SdlSoundDevice() override;
    SdlSoundDevice(const SdlSoundDevice&) = delete;
    SdlSoundDevice& operator=(const SdlSoundDevice&) = delete;

    void setFileName(const QString& path) override;
    QString fileName() const override;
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
    QString lastError() const override;

    // The recording's length in samples (0 when closed) and the memory it
    // holds, for the benchmarks.
    std::int64_t recordingLength() const { return m_samples.size(); }
    std::size_t recordingBytesHeld() const { return m_samples.bytesHeld(); }

    // How long the playback device stays open with nothing to play (30 s
    // unless changed). Open, it keeps the sound server and the sound card
    // busy with silence; closed, the next play() spends a few ms opening it.
    void setIdleRelease(std::chrono::milliseconds time);

private:
    void requireOpen() const;
    // Ends recording or playing and forgets the recording; devices stay.
    void discardRecording();

    // Opens the capture or the playback device; false with the reason.
    // mayRestart allows restarting SDL's audio, which closes the other one.
    bool openDevice(bool capture, bool mayRestart, QString* reason);
    // The playback device, opened again if it is closed or was lost.
    bool ensureOutput(bool mayRestart, QString* reason);
    void closeDevice(std::uint32_t& device);
    void releaseIdleOutput();

    // Moves captured sound into the recording; false once it is full.
    bool takeCaptured();
    void finishRecording(const QString& failure = {});
    void feedPlayback();
    std::int64_t queuedForPlayback() const;
    void startPlayback();
    void haltPlayback();

    void poll();
    void pollRecording();
    void pollPlayback();

    QString m_fileName;
    QString m_lastError;
    PlayerMode m_mode = PlayerMode::NotReady;

    SampleStore m_samples;
    std::int64_t m_position = 0;

    SdlAudioSystem m_audio;
    std::uint32_t m_capture = 0;
    std::uint32_t m_playback = 0;

    // Playback: samples [m_fed, m_playEnd) are still to be queued.
    std::int64_t m_fed = 0;
    std::int64_t m_playEnd = 0;
    PlaybackEndEstimate m_end;

    bool m_openOutputSoon = false; // open the output on the next poll

    std::vector<std::int16_t> m_chunk;
    QTimer m_poll;
    QTimer m_idle;
};

} // namespace corvantis
