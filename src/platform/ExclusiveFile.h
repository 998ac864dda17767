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
//
// Files written whole and then put in place of another go through
// SiblingTemporaryFile instead.
[[nodiscard]] std::optional<QString> createFileExclusively(const QString& path, const QByteArray& bytes);

} // namespace corvantis
