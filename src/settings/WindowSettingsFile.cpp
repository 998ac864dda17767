#include "settings/WindowSettingsFile.h"

#include "platform/SiblingTemporaryFile.h"
#include "settings/WindowSettings.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvantis {

void resetAttributesToNormal(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    // A link is left alone: its own mode means nothing, and changing what it
    // points to is not ours to do.
    if (::lstat(name.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return;
    const mode_t ownerReadWrite = S_IRUSR | S_IWUSR;
    if ((status.st_mode & ownerReadWrite) == ownerReadWrite)
        return;
    ::chmod(name.constData(), (status.st_mode & 07777 & ~(S_ISUID | S_ISGID)) | ownerReadWrite);
}

namespace {

// Reads up to one record's worth of bytes. Returns false when the file could
// not be opened or read, or is not a regular file; bytes holds what was read.
bool readRecordBytes(const QString& path, QByteArray& bytes)
{
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    // Non-blocking, so that a FIFO planted under the name cannot hang the
    // start; it is refused below as not a regular file.
    do {
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;

    bool ok = true;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        ok = false;
    bytes.resize(WindowSettings::kRecordSize);
    qsizetype got = 0;
    while (ok && got < WindowSettings::kRecordSize) {
        const ssize_t n = ::read(fd, bytes.data() + got, static_cast<size_t>(WindowSettings::kRecordSize - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
        } else if (n == 0) {
            break;
        } else {
            got += n;
        }
    }
    bytes.resize(got);
    if (::close(fd) != 0 && errno != EINTR)
        ok = false;
    return ok;
}

} // namespace

bool WindowSettingsFile::read(WindowSettings& record) const
{
    resetAttributesToNormal(path_);
    QByteArray bytes;
    const bool readable = readRecordBytes(path_, bytes);
    const bool whole = record.placeBytes(bytes);
    if (readable && whole)
        return true;
    ::unlink(QFile::encodeName(path_).constData());
    return false;
}

bool WindowSettingsFile::write(const WindowSettings& record) const
{
    SiblingTemporaryFile file(path_, 0600);
    if (file.creationError() != 0)
        return false;
    const QByteArray bytes = record.toBytes();
    return file.writeAll(bytes.constData(), bytes.size()) == 0 && file.syncAndClose() == 0 && file.replace(path_) == 0;
}

} // namespace corvantis
