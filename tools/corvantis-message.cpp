// corvantis-message [--start PROGRAM] CLASS NUMBER [WPARAM [LPARAM]]
//
// Posts window message NUMBER, with WPARAM and LPARAM (0 when left out), to
// the first top-level window of class CLASS on the X display, and returns
// without waiting for the window's program. With --start, when no window of
// the class takes the message, PROGRAM (looked up on the PATH, started
// without arguments) runs in the tool's place instead: a menu entry's
// action that toggles a running recorder starts one when none runs.
//
// Exit status: 0 posted; 1 no such window, or no X display, or PROGRAM
// could not be started; 2 bad arguments. Once PROGRAM runs, its own.

#include "MessageArguments.h"
#include "x11/Atoms.h"
#include "x11/WindowLookup.h"
#include "x11/WindowMessage.h"

#include <xcb/xcb.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include <unistd.h>

namespace {

constexpr char usage[] = "usage: corvantis-message [--start PROGRAM] CLASS NUMBER [WPARAM [LPARAM]]\n"
                         "Posts window message NUMBER with WPARAM and LPARAM (default 0) to the first\n"
                         "top-level window of class CLASS (the second string of WM_CLASS).\n"
                         "With --start, runs PROGRAM (from the PATH, without arguments) in its place\n"
                         "when no window of the class takes the message.\n"
                         "Numbers are decimal or 0x hexadecimal and fit in 32 bits; WPARAM and LPARAM\n"
                         "may also be negative, down to -2147483648 (sent as two's complement).\n";

enum ExitCode { posted = 0, notDelivered = 1, badArguments = 2 };

int badArgument(const char* what)
{
    std::fprintf(stderr, "corvantis-message: %s\n%s", what, usage);
    return badArguments;
}

// Replaces this process with the program, found on the PATH, with no
// arguments; returns only when it could not be started.
int startInstead(std::string_view program)
{
    const std::string name(program);
    char* const programArguments[] = {const_cast<char*>(name.c_str()), nullptr};
    ::execvp(name.c_str(), programArguments);
    const int error = errno;
    std::fprintf(stderr, "corvantis-message: cannot start %s: %s\n", name.c_str(), std::strerror(error));
    return notDelivered;
}

struct ConnectionCloser {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

} // namespace

int main(int argc, char** argv)
{
    const auto arguments = corvantis::MessageArguments::parse(argc, argv);
    switch (arguments.outcome) {
    case corvantis::MessageArguments::Outcome::Help:
        std::fputs(usage, stdout);
        return posted;
    case corvantis::MessageArguments::Outcome::Bad:
        return badArgument(arguments.problem);
    case corvantis::MessageArguments::Outcome::Post:
        break;
    }

    int screen = 0;
    std::unique_ptr<xcb_connection_t, ConnectionCloser> connection(xcb_connect(nullptr, &screen));
    if (xcb_connection_has_error(connection.get())) {
        const char* display = std::getenv("DISPLAY");
        if (display && *display)
            std::fprintf(stderr, "corvantis-message: cannot open X display %s\n", display);
        else
            std::fputs("corvantis-message: cannot open X display (DISPLAY is not set)\n", stderr);
        return notDelivered;
    }

    bool delivered = false;
    {
        namespace x11 = corvantis::x11;
        const x11::WindowLookup lookup(connection.get(), x11::rootOfScreen(connection.get(), screen));
        const xcb_window_t window = lookup.findByClass(arguments.className);
        delivered =
            window != XCB_WINDOW_NONE
            && x11::postWindowMessage(connection.get(), window,
                                      x11::internAtom(connection.get(), x11::windowMessageAtomName), arguments.message);
    }
    if (delivered)
        return posted;
    if (!arguments.startProgram.empty()) {
        // The started program has no use for this connection.
        connection.reset();
        return startInstead(arguments.startProgram);
    }
    std::fprintf(stderr, "no window of class %.*s\n", static_cast<int>(arguments.className.size()),
                 arguments.className.data());
    return notDelivered;
}
