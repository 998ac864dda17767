#pragma once

#include <QCoreApplication>

#include <chrono>

namespace corvantis::bench {

using Clock = std::chrono::steady_clock;

// Waits that run the event loop in slices of sliceMs. They poll:
// processEvents returns at once when nothing is pending, so a wait keeps a
// core busy but notices a change within a slice, which the latency figures
// need.

// Runs the event loop for a while.
inline void runFor(std::chrono::milliseconds time, int sliceMs = 1)
{
    const auto end = Clock::now() + time;
    while (Clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, sliceMs);
}

// Runs the event loop until done() holds or the limit has passed; true when
// done() held.
template <typename Done> bool spinUntil(Done done, std::chrono::milliseconds limit, int sliceMs = 1)
{
    const auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, sliceMs);
    }
    return true;
}

} // namespace corvantis::bench
