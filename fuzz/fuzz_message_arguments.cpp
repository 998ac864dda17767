// The command line of corvantis-message: the input is split at NUL bytes
// into arguments. Any arguments give a clear outcome; a message accepted
// is accepted again, unchanged, when its numbers are written out afresh in
// decimal and hexadecimal.

#include "FuzzCheck.h"

#include "MessageArguments.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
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

    const MessageArguments parsed = parseAll(arguments);
    switch (parsed.outcome) {
    case MessageArguments::Outcome::Help:
        FUZZ_CHECK(arguments.size() == 1);
        break;
    case MessageArguments::Outcome::Bad:
        FUZZ_CHECK(parsed.problem && *parsed.problem && !std::strchr(parsed.problem, '\n'));
        break;
    case MessageArguments::Outcome::Post: {
        FUZZ_CHECK(arguments.size() >= 2 && arguments.size() <= 4);
        FUZZ_CHECK(!parsed.className.empty() && parsed.className == arguments[0]);
        FUZZ_CHECK(arguments.size() > 2 || parsed.message.wParam == 0);
        FUZZ_CHECK(arguments.size() > 3 || parsed.message.lParam == 0);
        const auto& message = parsed.message;
        const MessageArguments again =
            parseAll({arguments[0], decimal(message.number), hexadecimal(message.wParam), negative(message.lParam)});
        FUZZ_CHECK(again.outcome == MessageArguments::Outcome::Post);
        FUZZ_CHECK(again.message == message);
        const MessageArguments hex =
            parseAll({arguments[0], hexadecimal(message.number), negative(message.wParam), decimal(message.lParam)});
        FUZZ_CHECK(hex.outcome == MessageArguments::Outcome::Post);
        FUZZ_CHECK(hex.message == message);
        break;
    }
    }
    return 0;
}
