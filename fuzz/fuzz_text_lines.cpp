// TextLines on any bytes: lines without line breaks, written out and read
// back unchanged.

#include "FuzzCheck.h"

#include "translation/TextLines.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvantis;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const QStringList lines = TextLines::fromBytes(bytes);
    for (const QString& line : lines)
        FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n'));

    const QByteArray written = TextLines::toBytes(lines);
    FUZZ_CHECK(written.startsWith("\xFF\xFE"));
    FUZZ_CHECK(TextLines::fromBytes(written) == lines);
    return 0;
}
