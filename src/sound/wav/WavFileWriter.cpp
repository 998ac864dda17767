/*
 * Saves the first count samples of a store as a 16-bit PCM mono WAV file. libsndfile writes them
 * through the descriptor of a SiblingTemporaryFile created next to path with mode 0600. Only after
 * the header is closed and the file is synced does replace put it at path. Any failure before that
 * discards the temporary file and returns the reason.
 */
#include "sound/wav/WavFileWriter.h"

#include "platform/SiblingTemporaryFile.h"
#include "sound/contract/RecordingFormat.h"

#include <QDir>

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

QString systemOrLibraryReason(int systemError, const QString& libraryReason)
{
    return systemError != 0 ? QString::fromLocal8Bit(std::strerror(systemError)) : libraryReason;
}

} // namespace

QString WavFileWriter::write(const QString& path, const SampleStore& samples, std::int64_t count)
{
    // Clamps the count: with 300 samples in the store, a count of -1 or 500 writes all 300.
    if (count < 0 || count > samples.size())
        count = samples.size();
    SiblingTemporaryFile file(path, 0600);
    if (file.creationError() != 0)
        return failure(path, systemReason(file.creationError()));

    SF_INFO format{};
    format.samplerate = recording::kSampleRate;
    format.channels = recording::kChannels;
    format.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // SF_FALSE leaves the descriptor open after sf_close, so the temporary file still owns it for
    // syncAndClose or discard.
    SNDFILE* sound = sf_open_fd(file.descriptor(), SFM_WRITE, &format, SF_FALSE);
    if (!sound)
        return failure(path, QString::fromUtf8(sf_strerror(nullptr)));

    QString error;
    std::array<std::int16_t, 16384> chunk{};
    for (std::int64_t at = 0; at < count;) {
        const std::int64_t n =
            samples.read(at, chunk.data(), std::min<std::int64_t>(count - at, static_cast<std::int64_t>(chunk.size())));
        // errno is cleared so that a nonzero value afterwards comes from this write; otherwise
        // libsndfile's own text is used.
        errno = 0;
        if (n <= 0 || sf_writef_short(sound, chunk.data(), n) != n) {
            error = systemOrLibraryReason(errno, QString::fromUtf8(sf_strerror(sound)));
            break;
        }
        at += n;
    }
    // Closing writes the final sizes into the header.
    errno = 0;
    // sf_close runs even after a failed write. Its error is kept only when nothing failed before,
    // so the first reason is the one reported.
    if (const int closed = sf_close(sound); closed != SF_ERR_NO_ERROR && error.isEmpty())
        error = systemOrLibraryReason(errno, QString::fromUtf8(sf_error_number(closed)));
    if (!error.isEmpty()) {
        file.discard();
        return failure(path, error);
    }
    // replace runs only when syncAndClose succeeded; a nonzero result from either one is the
    // system error reported.
    int placed = file.syncAndClose();
    if (placed == 0)
        placed = file.replace(path);
    if (placed != 0)
        return failure(path, systemReason(placed));
    return {};
}

} // namespace corvantis
