#pragma once

#include <QByteArray>
#include <QString>

namespace corvantis {

// Reading a whole file and replacing a whole file, for the translation files.
//
// Reading takes regular files only and never waits: a FIFO or a device put in
// place of a translation file is refused instead of blocking the window, and
// a file larger than the limit is refused instead of filling the memory.
//
// Replacing writes the new contents into a temporary file in the same folder
// (created exclusively, never through a link) and renames it over the target,
// so the target holds either its old contents or the new ones, never a part.
class FileBytes {
public:
    // Translation files are a few kilobytes; anything beyond this is not one,
    // and parsing it line by line would take far more memory than its size.
    static constexpr qsizetype kReadLimit = 1024 * 1024;

    struct ReadResult {
        bool ok = false;
        QByteArray bytes;
        QString reason; // the system's reason when !ok ("Permission denied")
    };
    static ReadResult read(const QString& path, qsizetype limit = kReadLimit);

    enum class Failure {
        None,
        Create, // no temporary file could be made in the target's folder
        Write,  // writing, flushing or renaming it into place failed
    };
    struct WriteResult {
        Failure failure = Failure::None;
        QString reason;
        bool ok() const { return failure == Failure::None; }
    };
    // Replaces (or creates) path with bytes. A new file gets the usual mode of
    // a document (0666 less the umask); a replaced file keeps its permission
    // bits, made readable and writable for its owner. Execute bits are
    // dropped either way: these files are documents, and the desktop would
    // start an executable one instead of opening it.
    static WriteResult replace(const QString& path, const QByteArray& bytes);

    // Creates path with bytes, whole or not at all, and never over a file
    // (or link) that is there: that case fails at the Write stage with the
    // reason "File exists".
    static WriteResult createNew(const QString& path, const QByteArray& bytes);
};

} // namespace corvantis
