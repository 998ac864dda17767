// The command line of corvantis-message: the input is split at NUL bytes
// into arguments. Any arguments give a clear outcome, in every form the tool
// accepts (with and without --start PROGRAM); a message accepted
// is accepted again, unchanged, when its numbers are written out afresh in
// decimal and hexadecimal.

#include "FuzzCheck.h"

#include "MessageArguments.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using corvantis::MessageArguments;

// The arguments with the program name in front, as main() gets them.
MessageArguments parseAll(const std::vector<std::string>& arguments)
{
    std::vector<const char*> argv{"corvantis-message"};
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    return MessageArguments::parse(static_cast<int>(argv.size() - 1), argv.data());
}

std::string decimal(std::uint32_t value)
{
    return std::to_string(value);
}

std::string hexadecimal(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

// A parameter as a negative number when its top bit is set.
std::string negative(std::uint32_t value)
{
    if (value < 0x80000000u)
        return decimal(value);
    return "-" + std::to_string(0x100000000ull - value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> arguments;
    const char* text = reinterpret_cast<const char*>(data);
    std::size_t start = 0;
    for (std::size_t at = 0; at <= size && arguments.size() < 8; ++at) {
        if (at == size || text[at] == '\0') {
            arguments.emplace_back(text + start, at - start);
            start = at + 1;
        }
    }

    // The forms the tool accepts: --help or -h alone, or
    // [--start PROGRAM] CLASS NUMBER [WPARAM [LPARAM]]. The option, when
    // there, takes the first two places and the rest follow it.
    const bool withStart = !arguments.empty() && arguments[0] == "--start";
    const std::size_t first = withStart ? 2 : 0;

    const MessageArguments parsed = parseAll(arguments);
    switch (parsed.outcome) {
    case MessageArguments::Outcome::Help:
        FUZZ_CHECK(arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h"));
        break;
    case MessageArguments::Outcome::Bad:
        FUZZ_CHECK(parsed.problem && *parsed.problem && !std::strchr(parsed.problem, '\n'));
        break;
    case MessageArguments::Outcome::Post: {
        FUZZ_CHECK(arguments.size() >= first + 2 && arguments.size() <= first + 4);
        const std::size_t positional = arguments.size() - first;
        if (withStart)
            FUZZ_CHECK(!parsed.startProgram.empty() && parsed.startProgram == arguments[1]);
        else
            FUZZ_CHECK(parsed.startProgram.empty());
        FUZZ_CHECK(!parsed.className.empty() && parsed.className == arguments[first]);
        FUZZ_CHECK(positional > 2 || parsed.message.wParam == 0);
        FUZZ_CHECK(positional > 3 || parsed.message.lParam == 0);

        // The same message written out afresh, behind the same option, is
        // accepted again unchanged. The parse result views into its argument
        // vector, so it is checked while that vector lives.
        const auto acceptedAgain = [&](std::string number, std::string wParam, std::string lParam) {
            std::vector<std::string> again(arguments.begin(), arguments.begin() + first);
            again.insert(again.end(), {arguments[first], std::move(number), std::move(wParam), std::move(lParam)});
            const MessageArguments reparsed = parseAll(again);
            FUZZ_CHECK(reparsed.outcome == MessageArguments::Outcome::Post);
            FUZZ_CHECK(reparsed.message == parsed.message && reparsed.startProgram == parsed.startProgram);
        };
        const auto& message = parsed.message;
        acceptedAgain(decimal(message.number), hexadecimal(message.wParam), negative(message.lParam));
        acceptedAgain(hexadecimal(message.number), negative(message.wParam), decimal(message.lParam));
        break;
    }
    }
    return 0;
}
