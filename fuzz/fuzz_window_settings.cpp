// WindowSettings::placeBytes on a settings file of any length and content:
// a whole record comes back out byte for byte, and the folder field always
// reads as text that can be stored again.

#include "FuzzCheck.h"

#include "settings/WindowSettings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvantis;
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));

    WindowSettings record;
    const bool whole = record.placeBytes(bytes);
    FUZZ_CHECK(whole == (bytes.size() >= WindowSettings::kRecordSize));

    const QByteArray out = record.toBytes();
    FUZZ_CHECK(out.size() == WindowSettings::kRecordSize);
    // The bytes read lie at the start of the record; the rest stays zero.
    const qsizetype placed = qMin(bytes.size(), WindowSettings::kRecordSize);
    FUZZ_CHECK(QByteArrayView(out).first(placed) == bytes.first(placed));
    static constexpr std::array<char, WindowSettings::kRecordSize> kZeros{};
    FUZZ_CHECK(std::memcmp(out.constData() + placed, kZeros.data(), static_cast<std::size_t>(out.size() - placed))
               == 0);

    // Everything the window reads from it.
    (void)record.hasUsableSize();
    (void)record.left();
    (void)record.top();
    (void)record.middleButtonInAnyProgram();
    (void)record.rightButtonInAnyProgram();

    const QString folder = record.lastSaveFolder();
    FUZZ_CHECK(folder.size() <= WindowSettings::kFolderCodeUnits);
    FUZZ_CHECK(folder.isEmpty() || (folder.front() > u' ' && folder.back() > u' '));
    // What was read can be stored and read again unchanged.
    FUZZ_CHECK(record.setLastSaveFolder(folder));
    FUZZ_CHECK(record.lastSaveFolder() == folder);

    // A record read back from its own bytes is the same record.
    WindowSettings again;
    FUZZ_CHECK(again.placeBytes(record.toBytes()));
    FUZZ_CHECK(again.toBytes() == record.toBytes());
    return 0;
}
