#pragma once

#include <QString>

#include <stdexcept>

namespace corvantis {

// A failure on a file that ends a save; its text names the file and the
// system's reason, and is shown to the user as it is.
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString& text) : std::runtime_error(text.toStdString()) {}

    // "Cannot create file "/home/ann/rec/001.wav". Permission denied"
    static FileError about(const char* what, const QString& path, const QString& reason);
};

} // namespace corvantis
