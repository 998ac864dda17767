/*
 * Supplies the fixed bytes every recording starts from and writes them to the scratch path,
 * raising FileCreateError with the path and the system's reason when creation fails.
 */
#include "recorder/RecordingTemplate.h"

#include "platform/ExclusiveFile.h"

#include <QFile>

namespace corvantis {

FileCreateError::FileCreateError(const QString& path, const QString& reason)
    : std::runtime_error(QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason).toStdString())
{
}

QByteArray recordingTemplate()
{
    static const unsigned char intro[50] = {
        0x52, 0x49, 0x46, 0x46, 0x2A, 0x00, 0x00, 0x00, 0x57, 0x41, 0x56, 0x45, 0x66, 0x6D, 0x74, 0x20, 0x10,
        0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x44, 0xAC, 0x00, 0x00, 0x88, 0x58, 0x01, 0x00, 0x02, 0x00,
        0x10, 0x00, 0x64, 0x61, 0x74, 0x61, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    };
    return QByteArray(reinterpret_cast<const char*>(intro), sizeof intro);
}

void writeRecordingTemplate(const QString& path)
{
    // Removed first so that the exclusive create does not fail on the previous scratch file; an
    // empty path skips the removal.
    if (!path.isEmpty())
        QFile::remove(path);
    const auto failure = createFileExclusively(path, recordingTemplate());
    if (failure)
        throw FileCreateError(path, *failure);
}

} // namespace corvantis
