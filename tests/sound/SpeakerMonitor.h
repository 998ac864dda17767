#pragma once

#include "ToneSignal.h"

#include <QProcess>
#include <QString>

#include <cstdint>

namespace corvantis::test {

// Records what is played into the test desktop's speaker, from its monitor
// source, with parecord at low latency.
class SpeakerMonitor {
public:
    SpeakerMonitor() = default;
    ~SpeakerMonitor();
    SpeakerMonitor(const SpeakerMonitor&) = delete;
    SpeakerMonitor& operator=(const SpeakerMonitor&) = delete;

    // Starts listening and returns once sound flows; false with the reason.
    bool start(QString* error);
    // Everything heard since start() that has arrived by now; what is
    // heard at this moment arrives within about 20 ms.
    Samples heardSoFar();
    // Stops listening and returns everything heard.
    Samples stop();

private:
    QProcess m_process;
    QByteArray m_heard;
};

// Plays sound into the speaker (so the microphone hears it) and returns once
// it has been played; false with the reason.
bool playIntoSpeaker(const Samples& sound, QString* error);

// Records what the microphone hears into a raw file (16-bit mono 44.1 kHz)
// with parecord: the reference that the recorder's own capture is judged by.
class MicrophoneReference {
public:
    explicit MicrophoneReference(const QString& rawFile) : m_file(rawFile) {}
    ~MicrophoneReference();
    MicrophoneReference(const MicrophoneReference&) = delete;
    MicrophoneReference& operator=(const MicrophoneReference&) = delete;

    // Starts it and returns once sound reaches the file; false with the reason.
    bool start(QString* error);
    // Stops it and returns what it recorded. It records on for a moment
    // first, so that what it heard before the call is all in: PipeWire's
    // server hands a recording stream its sound a period late.
    Samples stop();
    // How many samples were in the file when stop() was called.
    std::int64_t heardAtStop() const { return m_heardAtStop; }

private:
    QString m_file;
    QProcess m_process;
    std::int64_t m_heardAtStop = 0;
};

} // namespace corvantis::test
