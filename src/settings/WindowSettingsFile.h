#pragma once

#include <QString>

namespace corvantis {

class WindowSettings;

// The settings file on disk: read once at start, written once at exit.
// Neither direction ever reports anything; each returns whether it worked,
// for those who watch.
class WindowSettingsFile {
public:
    explicit WindowSettingsFile(const QString& path) : path_(path) {}

    QString path() const { return path_; }

    // Makes the file readable and writable by its owner first (a read-only
    // file is read normally and rewritten at exit), without opening it to
    // others. Then places the bytes of the file into the record, at most one
    // record's worth. When the file cannot be read, or holds less than a
    // whole record, it is deleted (after its bytes were placed) and false is
    // returned.
    bool read(WindowSettings& record) const;

    // Writes the record to a new file beside the settings file and renames
    // it into place. On failure the previous file stays as it was.
    bool write(const WindowSettings& record) const;

private:
    QString path_;
};

// Adds the owner's read and write permission to an existing regular file,
// leaving every other bit as it is; a missing file or a failure is ignored.
void resetAttributesToNormal(const QString& path);

} // namespace corvantis
