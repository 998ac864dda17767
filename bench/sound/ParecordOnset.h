#pragma once

#include <vector>

namespace corvantis::bench {

// The peer's figure for onset latency: from exec of parecord on the mic to
// its first recorded data, in milliseconds, once per cycle. Empty when
// parecord gives no data.
std::vector<double> parecordOnsets(int cycles);

} // namespace corvantis::bench
