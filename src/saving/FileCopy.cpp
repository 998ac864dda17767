#include "saving/FileCopy.h"

#include "platform/SiblingTemporaryFile.h"
#include "saving/FileError.h"
#include "saving/NumberedNames.h"

#include <QFile>

#include <array>
#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvantis {

namespace {

// New files the user saves get the usual mode, 0666 less the umask.
constexpr mode_t kSavedFileMode = 0666;

class SourceFile {
public:
    explicit SourceFile(const QString& path) : path_(path)
    {
        const QByteArray name = QFile::encodeName(path);
        // Non-blocking, so that a FIFO under the name cannot hang the window;
        // it is refused below.
        do {
            fd_ = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        } while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0)
            throw FileError::about("Cannot open file", path, systemReason(errno));
        if (::fstat(fd_, &status_) != 0)
            throw FileError::about("Cannot open file", path, systemReason(errno));
        if (S_ISDIR(status_.st_mode))
            throw FileError::about("Cannot open file", path, systemReason(EISDIR));
        if (!S_ISREG(status_.st_mode))
            throw FileError::about("Cannot open file", path, QStringLiteral("Not a regular file"));
    }
    ~SourceFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    int descriptor() const { return fd_; }
    const struct stat& status() const { return status_; }
    const QString& path() const { return path_; }

private:
    QString path_;
    int fd_ = -1;
    struct stat status_ {};
};

// The whole content of source in a new closed file beside target, with the
// source's last-modified time.
std::unique_ptr<SiblingTemporaryFile> copyBeside(const QString& sourcePath, const QString& target)
{
    const SourceFile source(sourcePath);
    auto copy = std::make_unique<SiblingTemporaryFile>(target, kSavedFileMode);
    if (copy->creationError() != 0)
        throw FileError::about("Cannot create file", target, systemReason(copy->creationError()));

    std::array<char, 64 * 1024> buffer{};
    for (;;) {
        const ssize_t got = ::read(source.descriptor(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw FileError::about("Cannot read file", sourcePath, systemReason(errno));
        }
        if (got == 0)
            break;
        if (const int error = copy->writeAll(buffer.data(), got); error != 0)
            throw FileError::about("Cannot write file", target, systemReason(error));
    }

    // The saved file carries the time of the recording, not of the copy; a
    // file system that refuses the time still gets the content.
    const struct timespec times[2] = {{0, UTIME_OMIT}, source.status().st_mtim};
    ::futimens(copy->descriptor(), times);

    if (const int error = copy->syncAndClose(); error != 0)
        throw FileError::about("Cannot write file", target, systemReason(error));
    return copy;
}

} // namespace

void CopyFileKeepingDate(const QString& source, const QString& target)
{
    const auto copy = copyBeside(source, target);
    if (const int error = copy->replace(target); error != 0)
        throw FileError::about("Cannot create file", target, systemReason(error));
}

QString CopyFileKeepingDateToNumberedName(const QString& source, const QString& folder, std::uint64_t chosenNumber)
{
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    const auto copy = copyBeside(source, prefix + numberedName(chosenNumber));
    for (std::uint64_t number = chosenNumber;;) {
        const QString target = prefix + numberedName(number);
        const int error = copy->placeWithoutReplacing(target);
        if (error == 0)
            return target;
        if (error != EEXIST)
            throw FileError::about("Cannot create file", target, systemReason(error));
        // Taken since it was chosen: the next free number after it.
        number = nextFreeNumber(folder, number + 1);
    }
}

} // namespace corvantis
