#include "ExclusiveFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace corvantis {

namespace {

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

std::optional<QString> createFileExclusively(const QString& path, const QByteArray& bytes)
{
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return reason(errno);

    int error = 0;
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        data += written;
        left -= written;
    }
    // close() may report a write the kernel could not finish (e.g. on a
    // network file system); EINTR there still means the descriptor is gone.
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;

    if (error != 0) {
        ::unlink(name.constData());
        return reason(error);
    }
    return std::nullopt;
}

} // namespace corvantis

#include <QFileInfo>
#include <QRandomGenerator>

namespace corvantis {

TemporarySibling::TemporarySibling(const QString& target) : target_(target)
{
    const QFileInfo info(target);
    const QString folder = info.path();
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        path_ = QStringLiteral("%1/.%2.%3.tmp")
                    .arg(folder, info.fileName())
                    .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const QByteArray name = QFile::encodeName(path_);
        do {
            fd_ = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        } while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0 && errno != EEXIST) {
            error_ = reason(errno);
            break;
        }
    }
    if (fd_ < 0 && error_.isEmpty())
        error_ = reason(EEXIST);
    if (fd_ < 0)
        path_.clear();
}

TemporarySibling::~TemporarySibling()
{
    discard();
}

bool TemporarySibling::replaceTarget()
{
    if (fd_ < 0)
        return false;
    int error = 0;
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
        error = errno;
    if (::close(fd_) != 0 && error == 0 && errno != EINTR)
        error = errno;
    fd_ = -1;
    if (error == 0 && ::rename(QFile::encodeName(path_).constData(), QFile::encodeName(target_).constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(QFile::encodeName(path_).constData());
        path_.clear();
        error_ = reason(error);
        return false;
    }
    path_.clear();
    return true;
}

void TemporarySibling::discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!path_.isEmpty()) {
        ::unlink(QFile::encodeName(path_).constData());
        path_.clear();
    }
}

} // namespace corvantis
