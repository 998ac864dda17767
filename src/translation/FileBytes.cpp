#include "translation/FileBytes.h"

#include "platform/SiblingTemporaryFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvantis {

namespace {

QString reasonOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

int openRetrying(const char* name, int flags, mode_t mode = 0)
{
    int fd = -1;
    do {
        fd = ::open(name, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

FileBytes::ReadResult FileBytes::read(const QString& path, qsizetype limit)
{
    ReadResult result;
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = openRetrying(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        result.reason = reasonOf(errno);
        return result;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        result.reason = reasonOf(errno);
        ::close(fd);
        return result;
    }
    if (S_ISDIR(status.st_mode)) {
        result.reason = reasonOf(EISDIR);
        ::close(fd);
        return result;
    }
    if (!S_ISREG(status.st_mode)) {
        result.reason = QStringLiteral("Not a regular file");
        ::close(fd);
        return result;
    }
    if (status.st_size > limit) {
        result.reason = reasonOf(EFBIG);
        ::close(fd);
        return result;
    }
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(status.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            result.reason = reasonOf(errno);
            ::close(fd);
            return result;
        }
        if (got == 0)
            break;
        // The file may grow while it is read; the limit holds all the same.
        if (bytes.size() + got > limit) {
            result.reason = reasonOf(EFBIG);
            ::close(fd);
            return result;
        }
        bytes.append(buffer, static_cast<qsizetype>(got));
    }
    ::close(fd);
    result.ok = true;
    result.bytes = std::move(bytes);
    return result;
}

namespace {

enum class Placement {
    Rename, // over whatever is at the target
    Claim,  // only where nothing is
};

// Writes bytes into a new temporary file beside path and puts it into place;
// the temporary name is gone afterwards either way.
// A new file is created with 0666, which the umask narrows as for any new
// document; a replacement is created for its owner only and then given the
// mode it keeps.
FileBytes::WriteResult writeThroughTemporary(const QString& path, const QByteArray& bytes,
                                             std::optional<mode_t> keptMode, Placement placement)
{
    FileBytes::WriteResult result;
    SiblingTemporaryFile file(path, keptMode ? 0600 : 0666);
    if (file.creationError() != 0) {
        result.failure = FileBytes::Failure::Create;
        result.reason = reasonOf(file.creationError());
        return result;
    }

    int error = file.writeAll(bytes.constData(), bytes.size());
    // A failure to set the mode is not fatal: the contents are right, only
    // the mode stays the stricter one.
    if (error == 0 && keptMode)
        static_cast<void>(::fchmod(file.descriptor(), *keptMode));
    if (error == 0)
        error = file.syncAndClose();
    if (error == 0)
        error = placement == Placement::Rename ? file.replace(path) : file.placeWithoutReplacing(path);
    if (error != 0) {
        result.failure = FileBytes::Failure::Write;
        result.reason = reasonOf(error);
    }
    return result;
}

} // namespace

FileBytes::WriteResult FileBytes::replace(const QString& path, const QByteArray& bytes)
{
    const QByteArray target = QFile::encodeName(path);
    std::optional<mode_t> keptMode;
    struct stat status {};
    if (::lstat(target.constData(), &status) == 0 && S_ISREG(status.st_mode))
        keptMode = (status.st_mode & 0666) | S_IRUSR | S_IWUSR;
    return writeThroughTemporary(path, bytes, keptMode, Placement::Rename);
}

FileBytes::WriteResult FileBytes::createNew(const QString& path, const QByteArray& bytes)
{
    return writeThroughTemporary(path, bytes, std::nullopt, Placement::Claim);
}

} // namespace corvantis
