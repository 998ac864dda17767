#pragma once

#include "command/Commands.h"

#include <array>

namespace corvantis {

class CommandTable;

// Fills the window's command table with its commands, in table order, with
// their captions, hints, shortcuts and initial states, and returns them by
// what they do. Handlers are bound by the parts of the program that own
// them (docs/ARCHITECTURE.md lists which part binds which command).
Commands defineCommands(CommandTable& table);

// The commands that carry only texts, the words for the states the colours
// show and the names screen readers give the speed buttons: they never get a
// handler. Every other command gets exactly one while
// the program is built.
std::array<const Command*, 8> textOnlyCommands(const Commands& commands);

} // namespace corvantis
