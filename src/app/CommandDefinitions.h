#pragma once

namespace corvantis {

class CommandTable;

// Fills the window's command table with its commands, in table order, with
// their captions, hints, shortcuts and initial states. Handlers are bound by
// the parts of the program that own them.
void defineCommands(CommandTable& table);

} // namespace corvantis
