#pragma once

#include "command/ErrorReporter.h"

#include <cstdio>

namespace corvantis::bench {

// Prints each error on stderr and counts them, keeping none: a benchmark that
// makes thousands of errors measures the program, not a growing list.
class CountingReporter : public ErrorReporter {
public:
    void report(const QString& text) override
    {
        ++count;
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
    }
    int count = 0;
};

} // namespace corvantis::bench
