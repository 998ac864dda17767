#pragma once

#include <QString>

namespace corvantis {

// The name a recording is saved under: a name whose extension is neither
// ".wav" (in any case) nor empty gets ".wav" appended, so take.mp3 becomes
// take.mp3.wav while take.WAV and take stay as they are. The extension runs
// from the last dot of the file-name part.
QString withWavExtension(const QString& target);

} // namespace corvantis
