// ProfileFile on any bytes: every name found can be looked up, the file
// written out reads back as the same lines, and a value set reads back.

#include "FuzzCheck.h"

#include "translation/ProfileFile.h"

#include <cstddef>
#include <cstdint>

namespace {

using corvantis::ProfileFile;

// What a value set reads back as: its first kMaxValueLength code units, one
// less where that would split a surrogate pair.
bool readsBackAs(const QString& written, const QString& read)
{
    if (written.size() <= ProfileFile::kMaxValueLength)
        return read == written;
    return written.startsWith(read)
           && (read.size() == ProfileFile::kMaxValueLength || read.size() == ProfileFile::kMaxValueLength - 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ProfileFile file = ProfileFile::fromBytes(bytes);
    const QStringList lines = file.lines();

    // Look up the sections and keys the text seems to name (the first ones,
    // so that a long file does not cost a square of its lines); the values
    // are never longer than the format allows.
    constexpr int kMostLookups = 64;
    int lookups = 0;
    QString section;
    QString firstSection, firstKey, firstValue;
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u'[') && trimmed.contains(u']')) {
            section = trimmed.mid(1, trimmed.indexOf(u']') - 1).trimmed();
            if (firstSection.isEmpty())
                firstSection = section;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString key = line.first(equals).trimmed();
        if (++lookups <= kMostLookups)
            FUZZ_CHECK(file.value(section, key).size() <= ProfileFile::kMaxValueLength);
        if (firstKey.isEmpty()) {
            firstKey = key;
            firstValue = line.mid(equals + 1);
        }
    }

    // Written out, it reads back as the same lines.
    const QByteArray written = file.toBytes();
    FUZZ_CHECK(written.startsWith("\xFF\xFE"));
    FUZZ_CHECK(ProfileFile::fromBytes(written).lines() == lines);

    // Names and values taken from the input: stored when the format can
    // hold them, and then read back, also after a round trip.
    const QString name = firstSection.isEmpty() ? QStringLiteral("Fuzz") : firstSection;
    const QString key = firstKey.isEmpty() ? QStringLiteral("Key") : firstKey;
    const QString value = firstValue.isEmpty() ? lines.value(0) : firstValue;
    const bool storable =
        ProfileFile::isStorableSection(name) && ProfileFile::isStorableKey(key) && ProfileFile::isStorableValue(value);
    FUZZ_CHECK(file.setValue(name, key, value) == storable);
    if (storable) {
        FUZZ_CHECK(readsBackAs(value, file.value(name, key)));
        FUZZ_CHECK(readsBackAs(value, ProfileFile::fromBytes(file.toBytes()).value(name, key)));
    } else {
        FUZZ_CHECK(file.lines() == lines);
    }
    return 0;
}
