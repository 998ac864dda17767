/*
 * Writes the samples as 16-bit PCM mono 44100 Hz WAV, with libsndfile writing into a QSaveFile,
 * and returns an empty string on success or a message from failure() naming the file. Samples
 * leave the SampleStore 16384 at a time. The first failure, of a write or of the close, is kept.
 * Any failure cancels the QSaveFile, and only commit() puts the finished file under the path.
 */
#include "WavFileWriter.h"

#include <QDir>
#include <QSaveFile>

#include <sndfile.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace corvantis {

namespace {

QString failure(const QString& path, const QString& reason)
{
    return QStringLiteral("Cannot save \"%1\": %2").arg(QDir::toNativeSeparators(path), reason);
}

} // namespace

QString WavFileWriter::write(const QString& path, const SampleStore& samples)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failure(path, file.errorString());

    SF_INFO format{};
    format.samplerate = 44100;
    format.channels = 1;
    format.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // libsndfile writes straight to the temporary file's descriptor; the
    // QSaveFile keeps the descriptor and does the rename on commit.
    SNDFILE* sound = sf_open_fd(file.handle(), SFM_WRITE, &format, SF_FALSE);
    if (!sound)
        return failure(path, QString::fromUtf8(sf_strerror(nullptr)));

    QString error;
    std::array<std::int16_t, 16384> chunk{};
    for (std::int64_t at = 0; at < samples.size();) {
        const std::int64_t n = samples.read(at, chunk.data(), static_cast<std::int64_t>(chunk.size()));
        // errno is cleared so that a nonzero value after a short write comes from that write; the
        // system's reason is then preferred over libsndfile's.
        errno = 0;
        if (sf_writef_short(sound, chunk.data(), n) != n) {
            const int systemError = errno;
            error = systemError != 0 ? QString::fromLocal8Bit(std::strerror(systemError))
                                     : QString::fromUtf8(sf_strerror(sound));
            break;
        }
        at += n;
    }
    // Closing writes the final sizes into the header.
    errno = 0;
    // sf_close runs even after a failed write, since the handle must be released; its own error is
    // reported only when no earlier one was kept.
    if (const int closed = sf_close(sound); closed != SF_ERR_NO_ERROR && error.isEmpty()) {
        const int systemError = errno;
        error = systemError != 0 ? QString::fromLocal8Bit(std::strerror(systemError))
                                 : QString::fromUtf8(sf_error_number(closed));
    }
    if (!error.isEmpty()) {
        file.cancelWriting();
        return failure(path, error);
    }
    // Even a fully written file can fail at commit, when the rename over the path is refused.
    if (!file.commit())
        return failure(path, file.errorString());
    return {};
}

} // namespace corvantis
