#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace corvantis::test {

// The bytes of a translation file for text: the byte order mark FF FE, then
// the text in UTF-16LE.
inline QByteArray utf16le(const QString& text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

// The bytes of a translation file as the program writes it: FF FE, then the
// lines in UTF-16LE, each ended by CR LF.
inline QByteArray utf16leLines(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return utf16le(text);
}

// A settings file of 1036 bytes: the outer bounds (left, top, width, height)
// as four 32-bit little-endian numbers, the folder field from byte 32 as
// UTF-16LE units (500 at the most; zero bytes after the given text), and the
// middle and right click option flags at bytes 1032 and 1033.
// The bounds as numbers reach the extremes of 32 bits, which no QRect holds.
struct StoredBounds {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

inline QByteArray settingsRecord(const StoredBounds& bounds, char middle, char right, const QString& folderField = {})
{
    QByteArray record(1036, '\0');
    const std::int32_t values[4] = {bounds.left, bounds.top, bounds.width, bounds.height};
    for (int field = 0; field < 4; ++field) {
        const auto value = static_cast<std::uint32_t>(values[field]);
        for (int byte = 0; byte < 4; ++byte)
            record[field * 4 + byte] = static_cast<char>((value >> (8 * byte)) & 0xFF);
    }
    for (qsizetype i = 0; i < folderField.size() && i < 500; ++i) {
        record[32 + 2 * i] = static_cast<char>(folderField[i].unicode() & 0xFF);
        record[33 + 2 * i] = static_cast<char>(folderField[i].unicode() >> 8);
    }
    record[1032] = middle;
    record[1033] = right;
    return record;
}

inline QByteArray settingsRecord(const QRect& bounds, char middle, char right, const QString& folderField = {})
{
    return settingsRecord(StoredBounds{bounds.x(), bounds.y(), bounds.width(), bounds.height()}, middle, right,
                          folderField);
}

} // namespace corvantis::test
