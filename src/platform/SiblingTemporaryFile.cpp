/*
 * Writes a file safely beside its target: the constructor creates a hidden, randomly named file in
 * the target's folder, the caller writes it through writeAll and flushes it with syncAndClose, and
 * replace or placeWithoutReplacing renames it into place. placed_ records a successful rename, so
 * that discard and the destructor then leave the file alone. An empty path_ marks a failed
 * creation and makes both placing methods return EBADF.
 */
#include "platform/SiblingTemporaryFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace corvantis {

namespace {

// Each of the 10 characters is drawn from the 36 in digits, so every name has the same 25
// characters, the form .corvantis-xxxxxxxxxx.tmp.
QString hiddenNameIn(const QString& folder)
{
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString name = QStringLiteral(".corvantis-");
    for (int i = 0; i < 10; ++i)
        name += QLatin1Char(digits[QRandomGenerator::global()->bounded(36)]);
    return folder + QLatin1Char('/') + name + QStringLiteral(".tmp");
}

} // namespace

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

SiblingTemporaryFile::SiblingTemporaryFile(const QString& target, mode_t mode) : mode_(mode)
{
    const QString folder = QFileInfo(target).path();
    // A clash with a name that exists already only means: draw another one.
    for (int attempt = 0; attempt < 100; ++attempt) {
        path_ = hiddenNameIn(folder);
        const QByteArray name = QFile::encodeName(path_);
        do {
            // O_EXCL with O_NOFOLLOW fails with EEXIST on any existing entry, a link included,
            // instead of opening it; EINTR retries the same name.
            fd_ = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        } while (fd_ < 0 && errno == EINTR);
        if (fd_ >= 0) {
            creationError_ = 0;
            return;
        }
        creationError_ = errno;
        // Any other failure, such as a missing folder or no write permission, would repeat for
        // every name, so the loop stops at once.
        if (creationError_ != EEXIST)
            break;
    }
    // With path_ empty, discard unlinks nothing and the placing methods report EBADF.
    path_.clear();
}

SiblingTemporaryFile::~SiblingTemporaryFile()
{
    discard();
}

void SiblingTemporaryFile::discard()
{
    closeDescriptor();
    // After a rename the name belongs to the target and must not be unlinked; clearing path_ makes
    // the destructor's second call do nothing.
    if (!placed_ && !path_.isEmpty()) {
        ::unlink(QFile::encodeName(path_).constData());
        path_.clear();
    }
}

void SiblingTemporaryFile::closeDescriptor()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

int SiblingTemporaryFile::writeAll(const char* data, qsizetype size)
{
    if (fd_ < 0)
        return EBADF;
    while (size > 0) {
        // write may take only part of the data; the loop moves past what was written, e.g. 1000 of
        // 4096 bytes leaves 3096 to go.
        const ssize_t written = ::write(fd_, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        size -= written;
    }
    return 0;
}

int SiblingTemporaryFile::syncAndClose()
{
    if (fd_ < 0)
        return EBADF;
    int error = 0;
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
        error = errno;
    // close() may report a write the kernel could not finish; EINTR there
    // still means the descriptor is gone.
    if (::close(fd_) != 0 && error == 0 && errno != EINTR)
        error = errno;
    // The descriptor is dropped even when close failed, as close is never retried on it.
    fd_ = -1;
    return error;
}

int SiblingTemporaryFile::replace(const QString& target)
{
    if (path_.isEmpty() || placed_)
        return EBADF;
    if (::rename(QFile::encodeName(path_).constData(), QFile::encodeName(target).constData()) != 0)
        return errno;
    placed_ = true;
    return 0;
}

int SiblingTemporaryFile::placeWithoutReplacing(const QString& target)
{
    if (path_.isEmpty() || placed_)
        return EBADF;
    const QByteArray from = QFile::encodeName(path_);
    const QByteArray to = QFile::encodeName(target);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
        placed_ = true;
        return 0;
    }
    // Only errors meaning that RENAME_NOREPLACE is unsupported fall through; EEXIST and every
    // other error are returned unchanged.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;

    // A file system without an exclusive rename: claim the name with an empty
    // file of our own first, then put the content over that claim.
    int claim = -1;
    do {
        claim = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_);
    } while (claim < 0 && errno == EINTR);
    if (claim < 0)
        return errno;
    ::close(claim);
    // rename replaces the empty claim; when it fails, the claim is removed so the name is free
    // again and the file stays for another try.
    if (::rename(from.constData(), to.constData()) != 0) {
        const int error = errno;
        ::unlink(to.constData());
        return error;
    }
    placed_ = true;
    return 0;
}

} // namespace corvantis
