#pragma once

#include "command/Commands.h"

namespace corvantis {

class CommandTable;

// Fills the window's command table with its commands, in table order, with
// their captions, hints, shortcuts and initial states, and returns them by
// what they do. Handlers are bound by the parts of the program that own
// them.
Commands defineCommands(CommandTable& table);

} // namespace corvantis
