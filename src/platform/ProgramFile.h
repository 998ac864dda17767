#pragma once

#include <QString>

namespace corvantis {

// Whether path names a program that can be started: a regular file (or a
// link to one) that this user may execute. A helper program file that is
// anything else is treated as missing: it is never started, nor opened as
// a document.
bool isProgramFile(const QString& path);

} // namespace corvantis
