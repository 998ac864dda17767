#pragma once

class QAbstractButton;
class QAction;

namespace corvantis {

class Command;
class ErrorReporter;

struct ButtonOptions {
    bool showsHint = false; // the control shows the command's hint as its tool tip
    // The command whose caption names the control for screen readers, where
    // its own caption is no word (the speed buttons "P" and "S").
    const Command* accessibleName = nullptr;
};

// Binds a button or check box to a command: it shows the command's caption,
// enabled, visible and checked state (and its hint, where the control shows
// hints), and clicking it runs the command.
void bindButton(QAbstractButton& button, Command& command, ErrorReporter& reporter, ButtonOptions options = {});

struct MenuEntryOptions {
    bool checkEntry = false; // the entry shows the command's tick
};

// Binds a menu entry to a command: caption with the primary shortcut beside
// it, enabled, visible and, for a check entry, the tick. Choosing it runs the
// command.
void bindMenuEntry(QAction& entry, Command& command, ErrorReporter& reporter, MenuEntryOptions options = {});

} // namespace corvantis
