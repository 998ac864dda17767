#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace corvantis {

// Creates the file at path, readable and writable by its owner only (mode
// 0600, less the umask), and writes bytes into it.
//
// The file must not exist yet: an existing file, and a symbolic link even
// when it dangles, make the call fail without touching what is there or
// what the link points to. To replace a file, remove it first.
//
// Returns std::nullopt on success, else the system's reason (strerror
// text, e.g. "No such file or directory") for the caller to put into its
// own message. When writing fails after the file was created, the partial
// file is removed again.
[[nodiscard]] std::optional<QString> createFileExclusively(const QString& path, const QByteArray& bytes);

} // namespace corvantis

namespace corvantis {

// A new, empty file beside a target file, for writing the target's new
// contents whole before they take its place: created exclusively (never an
// existing file, never through a link), mode 0600, close-on-exec. The caller
// owns the descriptor and either renames the file over the target
// (replaceTarget) or removes it (discard).
class TemporarySibling {
public:
    // Creates it in the target's folder; on failure isOpen() is false and
    // error() holds the system's reason.
    explicit TemporarySibling(const QString& target);
    ~TemporarySibling();
    TemporarySibling(const TemporarySibling&) = delete;
    TemporarySibling& operator=(const TemporarySibling&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    QString path() const { return path_; }
    QString error() const { return error_; }

    // Flushes the contents to the disk, closes the file and renames it over
    // the target (a link at the target is replaced, not followed). False
    // with error() set when any step fails; the temporary file is gone then.
    bool replaceTarget();
    // Closes and removes the temporary file.
    void discard();

private:
    QString target_;
    QString path_;
    QString error_;
    int fd_ = -1;
};

} // namespace corvantis
