#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace corvantis {

// The error raised when a file cannot be created:
// Cannot create file "<path>". <the system's reason>
class FileCreateError : public std::runtime_error {
public:
    FileCreateError(const QString& path, const QString& reason);
};

// The 50-byte WAV file that every recording starts from: 16-bit PCM, one
// channel, 44,100 samples per second, three silent samples. Opening the
// device on it fixes the format of the recording.
QByteArray recordingTemplate();

// Rewrites the scratch recording at path from the template. The old file is
// removed first and the new one created exclusively without following links,
// readable by its owner only, because the scratch folder may be shared.
// Raises FileCreateError when the file cannot be created.
void writeRecordingTemplate(const QString& path);

} // namespace corvantis
