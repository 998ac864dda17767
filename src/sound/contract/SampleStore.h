#pragma once

#include "sound/contract/RecordingFormat.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace corvantis {

// The recording in memory: 16-bit samples kept in fixed-size blocks, so that
// a long recording never needs one huge allocation nor a copy when it grows,
// and the memory held stays within one block of the sound itself.
//
// One thread may append while another reads what was there before: the
// block table is sized for the longest recording once, so appending never
// moves it, and the size is published only after the samples are in place.
// Everything else (truncate, clear, moves) needs the store to itself.
class SampleStore {
public:
    // 32768 samples (64 KiB, about 0.74 s at 44.1 kHz) per block: at most
    // 64 KiB held beyond the sound, 1.2 % of one minute.
    static constexpr std::int64_t kBlockSamples = 32768;

    // longest: the most samples the store takes; two hours unless a caller
    // that needs less (or a test) says otherwise.
    explicit SampleStore(std::int64_t longest = recording::kMaxSamples);
    SampleStore(SampleStore&& other) noexcept;
    SampleStore& operator=(SampleStore&& other) noexcept;
    SampleStore(const SampleStore&) = delete;
    SampleStore& operator=(const SampleStore&) = delete;
    ~SampleStore() = default;

    std::int64_t size() const { return size_.load(std::memory_order_acquire); }
    bool isEmpty() const { return size() == 0; }
    // How many more samples fit, up to the longest recording kept.
    std::int64_t room() const;
    std::int64_t longest() const { return longest_; }
    // Takes at most longest samples from now on (what it holds stays).
    void setLongest(std::int64_t longest);

    // Adds up to count samples at the end; returns how many fitted.
    std::int64_t append(const std::int16_t* samples, std::int64_t count);
    // Adds count silent samples (a gap the sound system reported).
    std::int64_t appendSilence(std::int64_t count);
    // Drops everything from position on (nothing when position >= size()).
    void truncate(std::int64_t position);
    void clear();

    // Copies up to count samples starting at position into out; returns how
    // many were copied (fewer at the end of the recording).
    std::int64_t read(std::int64_t position, std::int16_t* out, std::int64_t count) const;

    // The bytes of sample memory held, blocks and block table included.
    std::size_t bytesHeld() const;

private:
    std::int16_t* writableBlockAt(std::int64_t position);
    std::size_t maxBlocks() const;

    std::int64_t longest_;

    std::vector<std::unique_ptr<std::int16_t[]>> blocks_;
    std::atomic<std::int64_t> size_{0};
};

} // namespace corvantis
