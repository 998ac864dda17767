/*
 * Records a PulseAudio source as mono 16-bit samples on a thread of its own, and keeps the timing
 * needed to say when each sample was played. The constructor opens the stream and starts run().
 * run() appends each block it reads to m_samples, plus a Block with the running sample count and
 * the read time moved back by the stream's latency. clear(), firstLoud() and lastLoud() share
 * those vectors with run() under m_mutex; playedAt() takes no lock and relies on its caller
 * holding it.
 */
#include "MonitorTap.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace corvantis::bench {

namespace {
constexpr int kRate = 44100;
constexpr std::size_t kBlock = 64; // 1.45 ms per read
} // namespace

MonitorTap::MonitorTap(const std::string& source)
{
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_S16LE;
    spec.rate = kRate;
    spec.channels = 1;
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(-1);
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(-1);
    // Only the fragment size is set, to one 64-sample block of 128 bytes, so the server hands
    // sound over in small pieces; each -1 field leaves that choice to the server.
    attr.fragsize = kBlock * sizeof(std::int16_t);
    int error = 0;
    m_stream = pa_simple_new(nullptr, "bench_sound", PA_STREAM_RECORD, source.c_str(), "monitor tap", &spec, nullptr,
                             &attr, &error);
    // No thread starts then; isRunning() gives false and error() gives PulseAudio's text for the
    // code.
    if (!m_stream) {
        m_error = pa_strerror(error);
        return;
    }
    m_thread = std::thread([this] { run(); });
}

MonitorTap::~MonitorTap()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_stream)
        pa_simple_free(m_stream);
}

void MonitorTap::run()
{
    std::array<std::int16_t, kBlock> buffer{};
    while (!m_stop) {
        int error = 0;
        // A failed read ends the thread; what was heard until then stays for the searches.
        if (pa_simple_read(m_stream, buffer.data(), sizeof buffer, &error) < 0)
            return;
        const Clock::time_point now = Clock::now();
        // Latency of a record stream: how long ago the newest sample read
        // was played into the sink.
        const pa_usec_t latency = pa_simple_get_latency(m_stream, &error);
        std::lock_guard lock(m_mutex);
        m_samples.insert(m_samples.end(), buffer.begin(), buffer.end());
        // end counts samples since clear(), so it is the index just past this block in m_samples;
        // an unknown latency, reported as -1, is taken as none.
        m_blocks.push_back({static_cast<std::int64_t>(m_samples.size()),
                            now - std::chrono::microseconds(latency == static_cast<pa_usec_t>(-1) ? 0 : latency)});
    }
}

void MonitorTap::clear()
{
    std::lock_guard lock(m_mutex);
    m_samples.clear();
    m_blocks.clear();
}

MonitorTap::Clock::time_point MonitorTap::playedAt(std::int64_t index) const
{
    // upper_bound picks the first block ending past index, the one holding it. With blocks ending
    // at 64 and 128, index 70 lies in the second, 57 samples before its newest, so about 1.29 ms
    // before newestPlayed.
    const auto block = std::upper_bound(m_blocks.begin(), m_blocks.end(), index,
                                        [](std::int64_t i, const Block& b) { return i < b.end; });
    const Block& b = block == m_blocks.end() ? m_blocks.back() : *block;
    return b.newestPlayed - std::chrono::nanoseconds((b.end - 1 - index) * 1'000'000'000 / kRate);
}

std::optional<MonitorTap::Clock::time_point> MonitorTap::lastLoud(int threshold) const
{
    std::lock_guard lock(m_mutex);
    for (auto i = static_cast<std::int64_t>(m_samples.size()) - 1; i >= 0; --i) {
        if (std::abs(m_samples[static_cast<std::size_t>(i)]) > threshold)
            return playedAt(i);
    }
    return std::nullopt;
}

std::optional<MonitorTap::Clock::time_point> MonitorTap::firstLoud(int threshold) const
{
    std::lock_guard lock(m_mutex);
    for (std::size_t i = 0; i < m_samples.size(); ++i) {
        if (std::abs(m_samples[i]) > threshold)
            return playedAt(static_cast<std::int64_t>(i));
    }
    return std::nullopt;
}

} // namespace corvantis::bench
