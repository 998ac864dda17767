#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace corvantis::bench {

// The nearest-rank percentile p (0..1] of values; NaN when there are none.
inline double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return std::nan("");
    std::sort(values.begin(), values.end());
    const double rank = std::ceil(p * static_cast<double>(values.size()));
    const auto index = rank < 1 ? std::size_t{0} : static_cast<std::size_t>(rank) - 1;
    return values[std::min(index, values.size() - 1)];
}

// One "name: value unit" line.
inline void printFigure(const char* name, double value, const char* unit)
{
    std::printf("%s: %.3f %s\n", name, value, unit);
    std::fflush(stdout);
}

// The median and the 95th percentile of values, as name_median and name_p95;
// then the goal, when there is one, as a comment line.
inline void printSpread(const std::string& name, const std::vector<double>& values, const char* unit,
                        const char* goal = "")
{
    printFigure((name + "_median").c_str(), percentile(values, 0.5), unit);
    printFigure((name + "_p95").c_str(), percentile(values, 0.95), unit);
    if (*goal)
        std::printf("# %s goal: %s\n", name.c_str(), goal);
}

} // namespace corvantis::bench
