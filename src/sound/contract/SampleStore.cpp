/*
 * Keeps a recording as a table of fixed-size sample blocks that grows one block at a time.
 * append() clamps to the room left and fills blocks in order, then publishes the new size with
 * release order, which size() reads with acquire. truncate() and clear() lower the size first,
 * then drop whole blocks.
 */
#include "sound/contract/SampleStore.h"

#include "sound/contract/RecordingFormat.h"

#include <algorithm>
#include <cstring>

namespace corvantis {

// A negative longest counts as zero; the table is reserved for every block up to it, so appending
// within that limit never moves it.
SampleStore::SampleStore(std::int64_t longest) : longest_(std::max<std::int64_t>(longest, 0))
{
    blocks_.reserve(maxBlocks());
}

SampleStore::SampleStore(SampleStore&& other) noexcept
    : longest_(other.longest_),
      blocks_(std::move(other.blocks_)),
      size_(other.size_.exchange(0))
{
}

SampleStore& SampleStore::operator=(SampleStore&& other) noexcept
{
    if (this != &other) {
        longest_ = other.longest_;
        blocks_ = std::move(other.blocks_);
        // The source's size is zeroed as it is taken, so the moved-from store reads as empty.
        size_.store(other.size_.exchange(0), std::memory_order_release);
    }
    return *this;
}

std::int64_t SampleStore::room() const
{
    // Clamped at zero because setLongest() may lower the limit below what is already held.
    return std::max<std::int64_t>(longest_ - size(), 0);
}

void SampleStore::setLongest(std::int64_t longest)
{
    longest_ = std::max<std::int64_t>(longest, 0);
    blocks_.reserve(maxBlocks());
}

std::size_t SampleStore::maxBlocks() const
{
    // Rounds up: longest 100000 needs (100000 + 32767) / 32768 = 4 blocks, since three hold only
    // 98304.
    return static_cast<std::size_t>((longest_ + kBlockSamples - 1) / kBlockSamples);
}

std::int16_t* SampleStore::writableBlockAt(std::int64_t position)
{
    const auto index = static_cast<std::size_t>(position / kBlockSamples);
    // Appends fill positions in order, so the block asked for is either already there or the very
    // next one.
    if (index == blocks_.size()) {
        if (blocks_.capacity() < maxBlocks())
            blocks_.reserve(maxBlocks()); // a store that was moved from
        // make_unique_for_overwrite: no need to zero what is written next.
        blocks_.push_back(std::make_unique_for_overwrite<std::int16_t[]>(kBlockSamples));
    }
    return blocks_[index].get();
}

std::int64_t SampleStore::append(const std::int16_t* samples, std::int64_t count)
{
    std::int64_t size = size_.load(std::memory_order_relaxed);
    // Only what fits under longest_ is taken; a negative count takes nothing.
    count = std::clamp<std::int64_t>(count, 0, std::max<std::int64_t>(longest_ - size, 0));
    const std::int64_t total = count;
    while (count > 0) {
        const std::int64_t offset = size % kBlockSamples;
        // Stops at the block boundary: from size 32760, a count of 20 writes 8 into block 0, then
        // 12 into a fresh block 1.
        const std::int64_t n = std::min(count, kBlockSamples - offset);
        std::int16_t* block = writableBlockAt(size);
        if (samples)
            std::memcpy(block + offset, samples, static_cast<std::size_t>(n) * sizeof(std::int16_t));
        else
            std::memset(block + offset, 0, static_cast<std::size_t>(n) * sizeof(std::int16_t));
        if (samples)
            samples += n;
        count -= n;
        size += n;
    }
    // Published once, after every sample is written, so a reader that sees the new size finds them
    // in place.
    size_.store(size, std::memory_order_release);
    return total;
}

std::int64_t SampleStore::appendSilence(std::int64_t count)
{
    return append(nullptr, count);
}

void SampleStore::truncate(std::int64_t position)
{
    position = std::max<std::int64_t>(position, 0);
    if (position >= size())
        return;
    size_.store(position, std::memory_order_release);
    // Position 32768 keeps (32768 + 32767) / 32768 = 1 block; the next append then opens block 1
    // anew.
    const auto blocksNeeded = static_cast<std::size_t>((position + kBlockSamples - 1) / kBlockSamples);
    blocks_.resize(blocksNeeded);
}

void SampleStore::clear()
{
    size_.store(0, std::memory_order_release);
    blocks_.clear();
}

std::int64_t SampleStore::read(std::int64_t position, std::int16_t* out, std::int64_t count) const
{
    // Size is read once, so samples appended during the copy are not counted.
    const std::int64_t size = this->size();
    if (position < 0 || position >= size || count <= 0)
        return 0;
    count = std::min(count, size - position);
    std::int64_t done = 0;
    while (done < count) {
        const std::int64_t at = position + done;
        const std::int64_t offset = at % kBlockSamples;
        const std::int64_t n = std::min(count - done, kBlockSamples - offset);
        std::memcpy(out + done, blocks_[static_cast<std::size_t>(at / kBlockSamples)].get() + offset,
                    static_cast<std::size_t>(n) * sizeof(std::int16_t));
        done += n;
    }
    return count;
}

std::size_t SampleStore::bytesHeld() const
{
    // Every block counts whole, even a last one only partly filled, and the table counts by its
    // reserved capacity.
    return blocks_.size() * static_cast<std::size_t>(kBlockSamples) * sizeof(std::int16_t)
           + blocks_.capacity() * sizeof(blocks_[0]);
}

} // namespace corvantis
