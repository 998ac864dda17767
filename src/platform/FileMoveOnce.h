#pragma once

#include <QString>

namespace corvantis {

// What moveFileOnce did.
enum class MoveOutcome {
    Moved,         // the file is at its new place and gone from the old one
    NothingToMove, // no file at the old place
    TargetKept,    // a file was at the new place already: both are left as they are
    Failed,        // the move failed; the old file is where it was
};

// Moves the file from its old place to a new one that must not exist yet:
// an existing file at the new place is newer and is never replaced. On the
// same file system it is one rename; across file systems the content is
// written beside the target, put in place without replacing, and only then
// is the old file removed. Whatever fails, the old file is kept.
MoveOutcome moveFileOnce(const QString& from, const QString& to);

} // namespace corvantis
