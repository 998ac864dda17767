#pragma once

#include <QString>

namespace corvantis {

// The folder for this user's private runtime files, with a trailing '/':
// $XDG_RUNTIME_DIR when it names an absolute path that is itself a
// directory (not a symbolic link to one), owned by the effective user and
// with permission bits exactly 0700; otherwise the temporary folder
// (QDir::tempPath()).
QString perUserRuntimeFolder();

} // namespace corvantis
