#pragma once

#include <QString>

#include <cstdint>

namespace corvantis {

// The names of quick saves: at least three digits, then ".wav":
// 001.wav .. 999.wav, 1000.wav, 1001.wav and on without limit.
QString numberedName(std::uint64_t number);

// The first number from `from` on whose name has no entry in folder. Any
// entry takes its name, a directory or a dangling link as much as a file,
// because a new file could not take that name either.
std::uint64_t nextFreeNumber(const QString& folder, std::uint64_t from = 1);

// The first free numbered name in folder, without the folder: the first gap
// wins, so with 001.wav and 003.wav present it is 002.wav.
QString NextNumberedName(const QString& folder);

} // namespace corvantis
