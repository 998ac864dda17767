#include "sound/wav/RiffLayout.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace corvantis {

namespace {

struct ChunkHeader {
    QByteArray id;
    std::int64_t size = 0;
};

class HeaderReader {
public:
    HeaderReader(QIODevice& device, bool bigEndian) : device_(device), bigEndian_(bigEndian) {}

    std::optional<ChunkHeader> at(std::int64_t offset)
    {
        std::array<unsigned char, 8> bytes{};
        if (!device_.seek(offset) || device_.read(reinterpret_cast<char*>(bytes.data()), 8) != 8)
            return std::nullopt;
        return ChunkHeader{QByteArray(reinterpret_cast<const char*>(bytes.data()), 4), number(&bytes[4])};
    }

    std::uint32_t number(const unsigned char* b) const
    {
        if (bigEndian_)
            return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
        return std::uint32_t{b[3]} << 24 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[1]} << 8 | b[0];
    }

private:
    QIODevice& device_;
    bool bigEndian_;
};

QString printable(const QByteArray& id)
{
    QString text;
    for (const char c : id)
        text += (c >= 0x20 && c < 0x7F) ? QChar::fromLatin1(c) : QChar(u'?');
    return text;
}

constexpr std::int64_t padded(std::int64_t size)
{
    return size + (size & 1);
}

} // namespace

QString RiffLayout::fault(QIODevice& device)
{
    const std::int64_t fileEnd = device.size();
    QByteArray head(12, '\0');
    const bool headRead = device.seek(0) && device.read(head.data(), 12) == 12;
    device.seek(0);
    if (!headRead || (!head.startsWith("RIFF") && !head.startsWith("RIFX")) || head.mid(8, 4) != "WAVE")
        return QStringLiteral("not a WAV file");

    HeaderReader reader(device, head.startsWith("RIFX"));
    int chunks = 0;
    QString problem;
    // The declared RIFF size is often wrong in files that were cut short or
    // written as a stream; the end of the file is what bounds the chunks.
    for (std::int64_t offset = 12; offset + 8 <= fileEnd && problem.isEmpty();) {
        const std::optional<ChunkHeader> chunk = reader.at(offset);
        if (!chunk)
            break;
        if (++chunks > kMaxChunks) {
            problem = QStringLiteral("damaged: more than %1 chunks").arg(kMaxChunks);
            break;
        }
        const std::int64_t bodyStart = offset + 8;
        const std::int64_t bodyEnd = std::min(bodyStart + chunk->size, fileEnd);
        if (chunk->id == "LIST" || chunk->id == "INFO") {
            // A LIST begins with its list type; a bare INFO chunk, which some
            // writers make, holds its entries at once.
            for (std::int64_t entry = bodyStart + (chunk->id == "LIST" ? 4 : 0); entry + 8 <= bodyEnd;) {
                const std::optional<ChunkHeader> item = reader.at(entry);
                if (!item)
                    break;
                if (++chunks > kMaxChunks) {
                    problem = QStringLiteral("damaged: more than %1 chunks").arg(kMaxChunks);
                    break;
                }
                if (item->size > fileEnd - (entry + 8)) {
                    problem =
                        QStringLiteral(
                            "damaged: the entry \"%1\" of its \"%2\" chunk claims %3 bytes, more than the file holds")
                            .arg(printable(item->id), printable(chunk->id))
                            .arg(item->size);
                    break;
                }
                entry += 8 + padded(item->size);
            }
        }
        // A chunk that claims more than the file holds (usually the data of
        // a recording cut short) ends the walk: nothing follows it.
        if (chunk->size > fileEnd - bodyStart)
            break;
        offset = bodyStart + padded(chunk->size);
    }
    device.seek(0);
    return problem;
}

} // namespace corvantis
