#pragma once

#include "x11/WindowMessage.h"

#include <string_view>

namespace corvantis {

// The command line of corvantis-message:
// [--start PROGRAM] CLASS NUMBER [WPARAM [LPARAM]], or --help / -h alone.
// Parsing sends nothing and touches no display.
struct MessageArguments {
    enum class Outcome { Post, Help, Bad };

    Outcome outcome = Outcome::Bad;
    // Post: the class to look for (a view into the argument vector) and the
    // message to post to it.
    std::string_view className;
    WindowMessage message;
    // Post: the program to run in the tool's place when no window of the
    // class takes the message; empty for none.
    std::string_view startProgram;
    // Bad: what is wrong, one line without a line break.
    const char* problem = "";

    static MessageArguments parse(int argc, const char* const* argv);
};

} // namespace corvantis
