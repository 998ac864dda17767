#pragma once

#include <cstdio>
#include <cstdlib>

// A broken promise of the code under test: told on stderr, then the process
// aborts, which the fuzzer counts as a crash and keeps the input for.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);                         \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)
