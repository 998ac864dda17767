// corvantis-message CLASS NUMBER [WPARAM [LPARAM]]
//
// Posts window message NUMBER, with WPARAM and LPARAM (0 when left out), to
// the first top-level window of class CLASS on the X display, and returns
// without waiting for the window's program.
//
// Exit status: 0 posted; 1 no such window, or no X display; 2 bad arguments.

#include "X11WindowServices.h"

#include <xcb/xcb.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

namespace {

constexpr char usage[] =
    "usage: corvantis-message CLASS NUMBER [WPARAM [LPARAM]]\n"
    "Posts window message NUMBER with WPARAM and LPARAM (default 0) to the first\n"
    "top-level window of class CLASS (the second string of WM_CLASS).\n"
    "Numbers are decimal or 0x hexadecimal and fit in 32 bits; WPARAM and LPARAM\n"
    "may also be negative, down to -2147483648 (sent as two's complement).\n";

enum ExitCode { posted = 0, notDelivered = 1, badArguments = 2 };

// A 32-bit value in decimal or 0x hexadecimal, the whole text and nothing
// else; with allowNegative, a leading '-' gives the two's complement.
std::optional<std::uint32_t> parseValue(std::string_view text, bool allowNegative)
{
    bool negative = false;
    if (allowNegative && text.starts_with('-')) {
        negative = true;
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    // from_chars would take a sign of its own; only digits may follow here.
    if (text.empty() || text.front() == '-' || text.front() == '+')
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    if (negative) {
        if (value > 0x80000000u)
            return std::nullopt;
        return static_cast<std::uint32_t>(0x100000000u - value);
    }
    if (value > 0xFFFFFFFFu)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

int badArgument(const char* what)
{
    std::fprintf(stderr, "corvantis-message: %s\n%s", what, usage);
    return badArguments;
}

struct ConnectionCloser {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(usage, stdout);
        return posted;
    }
    if (argc < 3 || argc > 5)
        return badArgument("expected a class, a message number and up to two parameters");

    const std::string_view className = argv[1];
    if (className.empty())
        return badArgument("the class is empty");

    corvantis::WindowMessage message;
    const auto number = parseValue(argv[2], false);
    if (!number)
        return badArgument("the message number is not a 32-bit number");
    message.number = *number;
    if (argc > 3) {
        const auto wParam = parseValue(argv[3], true);
        if (!wParam)
            return badArgument("WPARAM is not a 32-bit number");
        message.wParam = *wParam;
    }
    if (argc > 4) {
        const auto lParam = parseValue(argv[4], true);
        if (!lParam)
            return badArgument("LPARAM is not a 32-bit number");
        message.lParam = *lParam;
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

    corvantis::X11WindowServices services(connection.get(), screen);
    const QByteArray wanted(className.data(), static_cast<qsizetype>(className.size()));
    const auto window = services.findTopLevelWindow(wanted);
    if (!window || !services.postMessage(*window, message)) {
        std::fprintf(stderr, "no window of class %s\n", argv[1]);
        return notDelivered;
    }
    return posted;
}
