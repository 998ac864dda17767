/*
 * Stores samples in blocks of kBlockSamples, sample i at block i / kBlockSamples and offset i %
 * kBlockSamples; every method keeps the block count equal to size() rounded up to whole blocks,
 * which append relies on to know when to add one.
 */
#include "SampleStore.h"

#include <algorithm>
#include <cstring>

namespace corvantis {

void SampleStore::append(const std::int16_t* samples, std::int64_t count)
{
    while (count > 0) {
        const std::int64_t offset = m_size % kBlockSamples;
        // Only at a block edge with no block there yet, e.g. size 32768 with one block.
        if (offset == 0 && m_size / kBlockSamples == static_cast<std::int64_t>(m_blocks.size())) {
            // make_unique_for_overwrite: no need to zero what is written next.
            m_blocks.push_back(std::make_unique_for_overwrite<std::int16_t[]>(kBlockSamples));
        }
        // With size 32760 and count 20, 8 samples finish block 0 and the next pass puts 12 in
        // block 1.
        const std::int64_t n = std::min(count, kBlockSamples - offset);
        std::memcpy(m_blocks[m_size / kBlockSamples].get() + offset, samples,
                    static_cast<std::size_t>(n) * sizeof(std::int16_t));
        samples += n;
        count -= n;
        m_size += n;
    }
}

void SampleStore::truncate(std::int64_t position)
{
    if (position < 0)
        position = 0;
    if (position >= m_size)
        return;
    m_size = position;
    // Position 40000 keeps ceil(40000/32768) = 2 blocks, freeing any after.
    const auto blocksNeeded = static_cast<std::size_t>((m_size + kBlockSamples - 1) / kBlockSamples);
    m_blocks.resize(blocksNeeded);
}

void SampleStore::clear()
{
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    m_size = 0;
}

std::int64_t SampleStore::read(std::int64_t position, std::int16_t* out, std::int64_t count) const
{
    if (position < 0 || position >= m_size || count <= 0)
        return 0;
    // Clamped so reading never passes the end: position 100 with size 150 and count 80 copies 50.
    count = std::min(count, m_size - position);
    std::int64_t done = 0;
    while (done < count) {
        const std::int64_t at = position + done;
        const std::int64_t offset = at % kBlockSamples;
        const std::int64_t n = std::min(count - done, kBlockSamples - offset);
        std::memcpy(out + done, m_blocks[static_cast<std::size_t>(at / kBlockSamples)].get() + offset,
                    static_cast<std::size_t>(n) * sizeof(std::int16_t));
        done += n;
    }
    return count;
}

std::size_t SampleStore::bytesHeld() const
{
    return m_blocks.size() * static_cast<std::size_t>(kBlockSamples) * sizeof(std::int16_t)
        + m_blocks.capacity() * sizeof(m_blocks[0]);
}

} // namespace corvantis
