#pragma once

#include <ctime>

namespace corvantis::test {

// CPU time this process has used so far, in all its threads, in seconds.
inline double processCpuSeconds()
{
    timespec used{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

} // namespace corvantis::test
