#pragma once

#include "ToneSignal.h"

#include <QProcess>
#include <QString>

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
    // Stops listening and returns everything heard.
    Samples stop();

private:
    QProcess m_process;
};

// Plays sound into the speaker (so the microphone hears it) and returns once
// it has been played; false with the reason.
bool playIntoSpeaker(const Samples& sound, QString* error);

} // namespace corvantis::test
