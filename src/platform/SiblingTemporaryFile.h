#pragma once

#include <QString>

#include <sys/types.h>

namespace corvantis {

// A new file beside a target, written whole and then put in the target's
// place, so that a failure never leaves a half-written target nor destroys
// the file that was there. The settings file, saved recordings and
// translation files are all written through it.
//
// The file is created with O_CREAT | O_EXCL | O_NOFOLLOW under a fresh hidden
// name of fixed length in the target's folder (the same file system, so
// that the final rename is atomic; the fixed length, so that a target whose
// name is as long as the file system allows still gets one). Until it is
// placed, the destructor closes and removes it again. Every operation
// returns 0 or the errno value of its failure; systemReason() gives its
// text.
class SiblingTemporaryFile {
public:
    // mode is that of open(2), less the umask: 0600 for private files.
    SiblingTemporaryFile(const QString& target, mode_t mode);
    ~SiblingTemporaryFile();
    SiblingTemporaryFile(const SiblingTemporaryFile&) = delete;
    SiblingTemporaryFile& operator=(const SiblingTemporaryFile&) = delete;

    // 0 when the file was created, else the reason why not.
    int creationError() const { return creationError_; }
    // The open descriptor, -1 once closed or when creation failed.
    int descriptor() const { return fd_; }
    QString path() const { return path_; }

    int writeAll(const char* data, qsizetype size);
    // Flushes the content to the disk and closes the descriptor. A file
    // system that cannot flush (EINVAL, EROFS) is no failure: the content is
    // written all the same.
    int syncAndClose();

    // Renames the closed file over target, replacing whatever file is there
    // (a link at target is replaced, not followed).
    int replace(const QString& target);
    // Puts the closed file at target only while no entry of that name exists,
    // a dangling link included: EEXIST when one does, and then the file stays
    // here for another try.
    int placeWithoutReplacing(const QString& target);

    // Closes and removes the file now, when it is not placed.
    void discard();

private:
    void closeDescriptor();

    QString path_;
    int fd_ = -1;
    int creationError_ = 0;
    bool placed_ = false;
    mode_t mode_;
};

// The system's text for an errno value ("No such file or directory").
QString systemReason(int error);

} // namespace corvantis
