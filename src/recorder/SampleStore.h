#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace corvantis {

// The recording in memory: 16-bit samples kept in fixed-size blocks, so that
// a long recording never needs one huge allocation nor a copy when it grows,
// and the memory held stays within one block of the sound itself.
class SampleStore {
public:
    // 32768 samples (64 KiB, about 0.74 s at 44.1 kHz) per block: at most
    // 64 KiB held beyond the sound, 1.2 % of one minute.
    static constexpr std::int64_t kBlockSamples = 32768;

    SampleStore() = default;
    SampleStore(SampleStore&&) noexcept = default;
    SampleStore& operator=(SampleStore&&) noexcept = default;
    SampleStore(const SampleStore&) = delete;
    SampleStore& operator=(const SampleStore&) = delete;

    std::int64_t size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }

    // Adds count samples at the end.
    void append(const std::int16_t* samples, std::int64_t count);
    // Drops everything from position on (nothing when position >= size()).
    void truncate(std::int64_t position);
    void clear();

    // Copies up to count samples starting at position into out; returns how
    // many were copied (fewer at the end of the recording).
    std::int64_t read(std::int64_t position, std::int16_t* out, std::int64_t count) const;

    // The bytes of sample memory held, blocks and block table included.
    std::size_t bytesHeld() const;

private:
    std::vector<std::unique_ptr<std::int16_t[]>> m_blocks;
    std::int64_t m_size = 0;
};

} // namespace corvantis
