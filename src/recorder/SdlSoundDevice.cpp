#include "SdlSoundDevice.h"

#include "WavFileReader.h"
#include "WavFileWriter.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>

namespace corvantis {

namespace {

using Clock = PlaybackEndEstimate::Clock;

// Samples per playback buffer asked of SDL: 256 samples are 5.8 ms, small
// enough for a prompt start and a prompt end of playback.
constexpr int kPeriodSamples = 256;
// SDL opens a capture device paused, and its paused capture thread sleeps
// one period at a time and throws away what arrived meanwhile: the first
// period after record() is late and lost. A short capture period keeps both
// to about 2 ms.
constexpr int kCapturePeriodSamples = 128;
// How far ahead of the sound server the playback queue is kept: the user
// interface may stall this long without a gap in the sound.
constexpr std::int64_t kPlaybackLead = SdlSoundDevice::kSampleRate * 2 / 5; // 400 ms
// The timer's pace while recording or playing.
constexpr std::chrono::milliseconds kPollInterval{2};

// Sound taken by SDL's thread passes its device buffer, then the sound
// server's buffer, whose target SDL sets to one device buffer too.
Clock::duration inFlightTime(int periodSamples)
{
    return std::chrono::nanoseconds(std::int64_t{2} * periodSamples * 1'000'000'000 / SdlSoundDevice::kSampleRate);
}

QString fullRecording()
{
    return QStringLiteral("The recording reached the longest a recording may last (two hours).");
}

} // namespace

SdlSoundDevice::SdlSoundDevice()
    : m_end(kSampleRate, kPeriodSamples, inFlightTime(kPeriodSamples))
    , m_chunk(8192)
{
    m_poll.setTimerType(Qt::PreciseTimer);
    m_poll.setSingleShot(true);
    QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this] { poll(); });
    m_idle.setSingleShot(true);
    m_idle.setInterval(30000);
    QObject::connect(&m_idle, &QTimer::timeout, &m_idle, [this] { releaseIdleOutput(); });
}

SdlSoundDevice::~SdlSoundDevice()
{
    close();
}

void SdlSoundDevice::setFileName(const QString& path)
{
    m_fileName = path;
}

QString SdlSoundDevice::fileName() const
{
    return m_fileName;
}

void SdlSoundDevice::setIdleRelease(std::chrono::milliseconds time)
{
    m_idle.setInterval(time);
}

void SdlSoundDevice::requireOpen() const
{
    if (m_mode == PlayerMode::NotReady)
        throw EMCIDeviceError(QStringLiteral("No MCI device open"));
}

// ---- opening and closing ----

void SdlSoundDevice::open()
{
    // The recording that is open goes, unsaved sound with it; the output
    // stays open for the next one (SDL takes a dozen ms to close it) unless
    // the new one fails to open.
    discardRecording();
    m_lastError.clear();
    try {
        SampleStore samples = WavFileReader::read(m_fileName);
        QString reason;
        if (!m_audio.start(&reason))
            throw EMCIDeviceError(reason);
        m_samples = std::move(samples);
    } catch (...) {
        close();
        throw;
    }
    m_mode = PlayerMode::Stopped;
    // Opened now, paused, so that play() only has to queue sound. A failure
    // here is not fatal: play() tries again and reports it then.
    QString ignored;
    ensureOutput(true, &ignored);
    m_idle.start();
}

void SdlSoundDevice::close()
{
    discardRecording();
    closeDevice(m_playback);
}

void SdlSoundDevice::discardRecording()
{
    m_poll.stop();
    m_idle.stop();
    m_openOutputSoon = false;
    closeDevice(m_capture);
    if (m_playback != 0) {
        SDL_PauseAudioDevice(m_playback, 1);
        SDL_ClearQueuedAudio(m_playback);
    }
    m_samples.clear();
    m_position = 0;
    m_fed = m_playEnd = 0;
    m_mode = PlayerMode::NotReady;
}

bool SdlSoundDevice::openDevice(bool capture, bool mayRestart, QString* reason)
{
    std::uint32_t& device = capture ? m_capture : m_playback;
    if (device != 0)
        return true;

    SDL_AudioSpec wanted{};
    wanted.freq = kSampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = static_cast<Uint16>(capture ? kCapturePeriodSamples : kPeriodSamples);
    wanted.callback = nullptr; // the queue interface
    SDL_AudioSpec obtained{};

    const auto attempt = [&] {
        if (!m_audio.isStarted())
            return false;
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, capture ? "Recording" : "Playback");
        // No changes allowed: SDL converts whatever the hardware wants.
        device = SDL_OpenAudioDevice(nullptr, capture ? 1 : 0, &wanted, &obtained, 0);
        if (device == 0)
            *reason = QString::fromUtf8(SDL_GetError());
        return device != 0;
    };

    bool opened = attempt();
    if (!opened && mayRestart) {
        // SDL holds on to its connection to the sound server until its audio
        // subsystem restarts, so a server that went away and came back (or a
        // subsystem that did not start) needs a fresh start before a retry.
        // That closes every device, so only when none other is in use.
        const QString firstReason = *reason;
        closeDevice(capture ? m_playback : m_capture);
        if (m_audio.restart(reason))
            opened = attempt();
        if (!opened && !firstReason.isEmpty() && m_audio.isStarted())
            *reason = firstReason;
    }
    if (!opened) {
        device = 0;
        *reason = (capture ? QStringLiteral("The sound input cannot be opened: %1")
                           : QStringLiteral("The sound output cannot be opened: %1"))
                      .arg(*reason);
        return false;
    }
    if (!capture) {
        // The end of a playback is judged by the buffer SDL really got.
        const int period = obtained.samples > 0 ? obtained.samples : kPeriodSamples;
        m_end = PlaybackEndEstimate(kSampleRate, period, inFlightTime(period));
    }
    return true;
}

bool SdlSoundDevice::ensureOutput(bool mayRestart, QString* reason)
{
    if (m_playback != 0 && SDL_GetAudioDeviceStatus(m_playback) != SDL_AUDIO_STOPPED)
        return true;
    closeDevice(m_playback); // lost: SDL's thread saw the server go
    return openDevice(false, mayRestart, reason);
}

void SdlSoundDevice::closeDevice(std::uint32_t& device)
{
    if (device == 0)
        return;
    SDL_CloseAudioDevice(device);
    device = 0;
}

void SdlSoundDevice::releaseIdleOutput()
{
    // An open output keeps the sound server (and the sound card) busy
    // playing silence, so it goes after a while of nothing; the next
    // recording opens it again.
    if (m_mode == PlayerMode::Playing || m_mode == PlayerMode::Recording || m_playback == 0)
        return;
    if (m_mode == PlayerMode::Paused)
        m_position = std::clamp<std::int64_t>(m_fed - queuedForPlayback(), 0, m_samples.size());
    closeDevice(m_playback);
}

// ---- recording ----

void SdlSoundDevice::record()
{
    requireOpen();
    if (m_mode == PlayerMode::Recording)
        return;
    if (m_mode == PlayerMode::Playing || m_mode == PlayerMode::Paused)
        haltPlayback();
    m_lastError.clear();
    if (!openDevice(true, true, &m_lastError)) {
        m_mode = PlayerMode::Stopped;
        m_idle.start();
        return;
    }
    m_samples.truncate(m_position);
    SDL_PauseAudioDevice(m_capture, 0);
    m_mode = PlayerMode::Recording;
    m_idle.stop();
    // A recording is mostly followed by playing it: have the output ready,
    // but open it from the timer so that record() returns at once.
    m_openOutputSoon = true;
    m_poll.start(kPollInterval);
}

bool SdlSoundDevice::takeCaptured()
{
    const auto chunkBytes = static_cast<Uint32>(m_chunk.size() * sizeof(std::int16_t));
    for (;;) {
        const Uint32 got = SDL_DequeueAudio(m_capture, m_chunk.data(), chunkBytes);
        const auto samples = static_cast<std::int64_t>(got / sizeof(std::int16_t));
        if (samples == 0)
            return true;
        const std::int64_t room = WavFileReader::kMaxSamples - m_samples.size();
        m_samples.append(m_chunk.data(), std::min(samples, room));
        if (samples >= room)
            return false;
    }
}

void SdlSoundDevice::finishRecording(const QString& failure)
{
    m_poll.stop();
    m_openOutputSoon = false;
    // Paused first so that nothing more arrives, then everything that did
    // is taken before the device and its queue go.
    SDL_PauseAudioDevice(m_capture, 1);
    takeCaptured();
    closeDevice(m_capture);
    m_position = m_samples.size();
    m_mode = PlayerMode::Stopped;
    m_idle.start();
    if (!failure.isEmpty())
        m_lastError = failure;
}

void SdlSoundDevice::pollRecording()
{
    if (SDL_GetAudioDeviceStatus(m_capture) == SDL_AUDIO_STOPPED) {
        // SDL's thread saw the server or the device go away: keep what came.
        finishRecording(QStringLiteral("The sound input was lost while recording."));
        return;
    }
    if (!takeCaptured()) {
        finishRecording(fullRecording());
        return;
    }
    if (m_openOutputSoon) {
        m_openOutputSoon = false;
        // No restart of SDL here: it would end the recording. play() tries
        // again and reports a failure.
        QString ignored;
        ensureOutput(false, &ignored);
    }
    m_poll.start(kPollInterval);
}

// ---- playing ----

std::int64_t SdlSoundDevice::queuedForPlayback() const
{
    return static_cast<std::int64_t>(SDL_GetQueuedAudioSize(m_playback) / sizeof(std::int16_t));
}

void SdlSoundDevice::feedPlayback()
{
    std::int64_t room = kPlaybackLead - queuedForPlayback();
    while (room > 0 && m_fed < m_playEnd) {
        const std::int64_t want = std::min({room, m_playEnd - m_fed, static_cast<std::int64_t>(m_chunk.size())});
        const std::int64_t n = m_samples.read(m_fed, m_chunk.data(), want);
        if (n <= 0 || SDL_QueueAudio(m_playback, m_chunk.data(), static_cast<Uint32>(n * 2)) != 0)
            return; // a lost device is noticed by the next poll
        m_fed += n;
        room -= n;
    }
}

void SdlSoundDevice::play()
{
    requireOpen();
    if (m_mode == PlayerMode::Playing)
        return;
    if (m_mode == PlayerMode::Paused) {
        resume();
        return;
    }
    if (m_mode == PlayerMode::Recording)
        finishRecording();
    m_lastError.clear();
    if (m_position >= m_samples.size())
        m_position = 0;
    if (m_samples.isEmpty())
        return;
    if (!ensureOutput(true, &m_lastError)) {
        m_mode = PlayerMode::Stopped;
        return;
    }
    SDL_ClearQueuedAudio(m_playback);
    m_fed = m_position;
    m_playEnd = m_samples.size();
    startPlayback();
}

void SdlSoundDevice::startPlayback()
{
    feedPlayback();
    m_end.reset();
    SDL_PauseAudioDevice(m_playback, 0);
    m_mode = PlayerMode::Playing;
    m_idle.stop();
    m_poll.start(kPollInterval);
}

void SdlSoundDevice::haltPlayback()
{
    m_poll.stop();
    if (m_playback != 0) {
        SDL_PauseAudioDevice(m_playback, 1);
        if (m_mode == PlayerMode::Playing || m_mode == PlayerMode::Paused)
            m_position = std::clamp<std::int64_t>(m_fed - queuedForPlayback(), 0, m_samples.size());
        SDL_ClearQueuedAudio(m_playback);
    }
    m_fed = m_playEnd = m_position;
    m_mode = PlayerMode::Stopped;
    m_idle.start();
}

void SdlSoundDevice::pause()
{
    requireOpen();
    if (m_mode == PlayerMode::Paused) {
        resume();
        return;
    }
    if (m_mode != PlayerMode::Playing)
        return;
    m_poll.stop();
    SDL_PauseAudioDevice(m_playback, 1);
    m_position = std::clamp<std::int64_t>(m_fed - queuedForPlayback(), 0, m_samples.size());
    m_mode = PlayerMode::Paused;
    m_idle.start();
}

void SdlSoundDevice::resume()
{
    requireOpen();
    if (m_mode != PlayerMode::Paused) {
        play();
        return;
    }
    if (m_playback == 0 || SDL_GetAudioDeviceStatus(m_playback) == SDL_AUDIO_STOPPED) {
        // The output was released or lost while paused, and the sound that
        // was queued with it: start afresh where the pause stopped.
        m_mode = PlayerMode::Stopped;
        play();
        return;
    }
    startPlayback();
}

void SdlSoundDevice::pollPlayback()
{
    if (SDL_GetAudioDeviceStatus(m_playback) == SDL_AUDIO_STOPPED) {
        m_position = std::clamp<std::int64_t>(m_fed - queuedForPlayback(), 0, m_samples.size());
        closeDevice(m_playback);
        m_mode = PlayerMode::Stopped;
        m_lastError = QStringLiteral("The sound output was lost while playing.");
        return;
    }
    feedPlayback();
    const std::int64_t queued = queuedForPlayback();
    const Clock::time_point now = Clock::now();
    m_end.observe(now, m_playEnd - m_fed + queued);
    if (m_fed >= m_playEnd && queued == 0 && now >= m_end.end()) {
        SDL_PauseAudioDevice(m_playback, 1);
        m_position = m_playEnd;
        m_mode = PlayerMode::Stopped;
        m_idle.start();
        return;
    }
    // Wake up right at the predicted end rather than up to a period later.
    Clock::duration next = kPollInterval;
    if (m_end.end() > now)
        next = std::min(next, m_end.end() - now);
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(next);
    m_poll.start(std::max(ms, std::chrono::milliseconds(1)));
}

// ---- everything else ----

void SdlSoundDevice::stop()
{
    requireOpen();
    if (m_mode == PlayerMode::Recording)
        finishRecording();
    else if (m_mode == PlayerMode::Playing || m_mode == PlayerMode::Paused)
        haltPlayback();
}

void SdlSoundDevice::seek(std::int64_t position)
{
    requireOpen();
    if (m_mode == PlayerMode::Recording)
        finishRecording();
    else if (m_mode == PlayerMode::Playing || m_mode == PlayerMode::Paused)
        haltPlayback();
    m_position = std::clamp<std::int64_t>(position, 0, m_samples.size());
}

void SdlSoundDevice::save()
{
    requireOpen();
    if (m_fileName.isEmpty())
        return;
    // Whatever was captured up to now belongs in the file.
    if (m_mode == PlayerMode::Recording && !takeCaptured())
        finishRecording(fullRecording());
    m_lastError = WavFileWriter::write(m_fileName, m_samples);
}

PlayerMode SdlSoundDevice::mode()
{
    return m_mode;
}

QString SdlSoundDevice::lastError() const
{
    return m_lastError;
}

void SdlSoundDevice::poll()
{
    if (m_mode == PlayerMode::Recording)
        pollRecording();
    else if (m_mode == PlayerMode::Playing)
        pollPlayback();
}

} // namespace corvantis
