// WavFileReader::readBytes on any bytes: a recording in the one form kept,
// or a DeviceNotOpenError that names the file; never a crash, another
// exception or more samples than a recording may hold.

#include "FuzzCheck.h"

#include "sound/contract/RecordingFormat.h"
#include "sound/contract/SoundDevice.h"
#include "sound/wav/WavFileReader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvantis;
    // Not copied: the reader must stay within the fuzzer's own buffer.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const SampleStore samples = WavFileReader::readBytes(bytes, QStringLiteral("fuzz.wav"));
        FUZZ_CHECK(samples.size() <= recording::kMaxSamples);
        // The sound holds at most what the bytes held.
        FUZZ_CHECK(samples.size() * recording::kBytesPerSample <= static_cast<std::int64_t>(size));
        std::array<std::int16_t, 4096> chunk{};
        std::int64_t seen = 0;
        for (std::int64_t got = 0; (got = samples.read(seen, chunk.data(), chunk.size())) > 0;)
            seen += got;
        FUZZ_CHECK(seen == samples.size());
    } catch (const DeviceNotOpenError& error) {
        FUZZ_CHECK(std::string_view(error.what()).find("fuzz.wav") != std::string_view::npos);
    }
    return 0;
}
