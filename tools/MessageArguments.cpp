/*
 * Turns the tool's argument vector into a MessageArguments whose outcome is Help, Bad or Post. A
 * lone --help or -h gives Help, and an optional leading --start PROGRAM is stripped so the class
 * and numbers keep their usual places. Each number goes through parseValue, and the first failure
 * returns a Bad result carrying one fixed message.
 */
#include "MessageArguments.h"

#include <charconv>
#include <cstdint>
#include <optional>

namespace corvantis {

namespace {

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
    // A 64-bit target lets values past 32 bits parse and then be refused below, instead of failing
    // inside from_chars.
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    if (negative) {
        // For example, -1 gives 1 and then 0xFFFFFFFF, and -2147483648 gives 0x80000000, the
        // lowest value allowed.
        if (value > 0x80000000u)
            return std::nullopt;
        return static_cast<std::uint32_t>(0x100000000u - value);
    }
    if (value > 0xFFFFFFFFu)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

MessageArguments bad(const char* problem)
{
    MessageArguments result;
    result.outcome = MessageArguments::Outcome::Bad;
    result.problem = problem;
    return result;
}

} // namespace

MessageArguments MessageArguments::parse(int argc, const char* const* argv)
{
    MessageArguments result;
    // Help counts only as the sole argument; with others, "--help" is read as a class name.
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        result.outcome = Outcome::Help;
        return result;
    }
    if (argc > 1 && std::string_view(argv[1]) == "--start") {
        if (argc < 3 || std::string_view(argv[2]).empty())
            return bad("--start needs a program");
        // The view points into argv, so it lasts only as long as the argument vector does.
        result.startProgram = argv[2];
        // The positional arguments follow the option, in their usual places.
        argv += 2;
        argc -= 2;
    }
    // argc includes the program name, so 3 means a class and a number, and 5 adds both parameters.
    if (argc < 3 || argc > 5)
        return bad("expected a class, a message number and up to two parameters");

    result.className = argv[1];
    if (result.className.empty())
        return bad("the class is empty");

    const auto number = parseValue(argv[2], false);
    if (!number)
        return bad("the message number is not a 32-bit number");
    result.message.number = *number;
    // An omitted parameter keeps the value WindowMessage starts with.
    if (argc > 3) {
        const auto wParam = parseValue(argv[3], true);
        if (!wParam)
            return bad("WPARAM is not a 32-bit number");
        result.message.wParam = *wParam;
    }
    if (argc > 4) {
        const auto lParam = parseValue(argv[4], true);
        if (!lParam)
            return bad("LPARAM is not a 32-bit number");
        result.message.lParam = *lParam;
    }
    result.outcome = Outcome::Post;
    return result;
}

} // namespace corvantis
