#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct pa_simple;

namespace corvantis::bench {

// Listens to a PulseAudio source (speaker.monitor: what is played into the
// speaker) on its own low-latency stream and thread, and tells when each
// sample heard there was played.
class MonitorTap {
public:
    using Clock = std::chrono::steady_clock;

    explicit MonitorTap(const std::string& source);
    ~MonitorTap();
    MonitorTap(const MonitorTap&) = delete;
    MonitorTap& operator=(const MonitorTap&) = delete;

    bool isRunning() const { return m_stream != nullptr; }
    const std::string& error() const { return m_error; }

    // Forgets what was heard so far.
    void clear();
    // When the last sample louder than threshold heard since clear() was
    // played; nothing if none was.
    std::optional<Clock::time_point> lastLoud(int threshold) const;
    // When the first one was.
    std::optional<Clock::time_point> firstLoud(int threshold) const;

private:
    struct Block {
        std::int64_t end;               // sample index just past this block
        Clock::time_point newestPlayed; // when the block's last sample was played
    };
    void run();
    Clock::time_point playedAt(std::int64_t index) const;

    pa_simple* m_stream = nullptr;
    std::string m_error;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;

    mutable std::mutex m_mutex;
    std::vector<std::int16_t> m_samples;
    std::vector<Block> m_blocks;
};

} // namespace corvantis::bench
