#include "platform/FileMoveOnce.h"

#include "platform/SiblingTemporaryFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvantis {

namespace {

// Copies the content of the regular file from to a new file at to, never
// replacing one there. Returns the outcome for the caller.
MoveOutcome copyWithoutReplacing(const QByteArray& from, const QString& to)
{
    const int source = ::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (source < 0)
        return MoveOutcome::Failed;
    SiblingTemporaryFile copy(to, 0600);
    bool written = copy.creationError() == 0;
    char buffer[65536];
    while (written) {
        const ssize_t got = ::read(source, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            written = got == 0;
            break;
        }
        written = copy.writeAll(buffer, got) == 0;
    }
    ::close(source);
    if (!written || copy.syncAndClose() != 0)
        return MoveOutcome::Failed;
    const int placed = copy.placeWithoutReplacing(to);
    if (placed == EEXIST)
        return MoveOutcome::TargetKept;
    return placed == 0 ? MoveOutcome::Moved : MoveOutcome::Failed;
}

} // namespace

MoveOutcome moveFileOnce(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    struct stat old {};
    if (::lstat(source.constData(), &old) != 0)
        return errno == ENOENT ? MoveOutcome::NothingToMove : MoveOutcome::Failed;
    // Only a plain file is ours to move; a link or a folder of that name is
    // left alone.
    if (!S_ISREG(old.st_mode))
        return MoveOutcome::Failed;
    struct stat existing {};
    if (::lstat(target.constData(), &existing) == 0)
        return MoveOutcome::TargetKept;

    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return MoveOutcome::Moved;
    if (errno == EEXIST)
        return MoveOutcome::TargetKept;
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return MoveOutcome::Failed;

    // Another file system (or one without an exclusive rename): the old file
    // goes only once its copy is in place.
    const MoveOutcome copied = copyWithoutReplacing(source, to);
    if (copied == MoveOutcome::Moved && ::unlink(source.constData()) != 0)
        return MoveOutcome::Failed; // both are there now; the settings are read from the new place
    return copied;
}

} // namespace corvantis
