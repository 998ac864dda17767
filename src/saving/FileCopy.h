#pragma once

#include <QString>

#include <cstdint>

namespace corvantis {

// Copies the content of source into target and gives target the source's
// last-modified time, replacing a file of target's name. The copy is made in
// a new file beside target and renamed into place, so a failure leaves
// neither a partial target nor a damaged earlier file of that name.
// Raises FileError when the source cannot be opened or read, or the target
// cannot be created or written.
void CopyFileKeepingDate(const QString& source, const QString& target);

// The same copy for a quick save: the copy takes the numbered name
// `chosenNumber` in folder, or, when an entry of that name appeared since it
// was chosen, the next free number after it; an existing entry is never
// replaced. Returns the path taken (folder + '/' + name).
QString CopyFileKeepingDateToNumberedName(const QString& source, const QString& folder, std::uint64_t chosenNumber);

} // namespace corvantis
