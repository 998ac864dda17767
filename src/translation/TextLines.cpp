#include "translation/TextLines.h"

#include "translation/FileBytes.h"

#include <QStringDecoder>

namespace corvantis {

namespace {

QString decodeWith(QStringConverter::Encoding encoding, QByteArrayView bytes)
{
    // The mark has been taken off already; a second one is text like any
    // other character and must neither vanish nor switch the byte order.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

} // namespace

QString TextLines::decode(const QByteArray& bytes)
{
    const QByteArrayView view(bytes);
    if (view.startsWith("\xFF\xFE"))
        return decodeWith(QStringConverter::Utf16LE, view.sliced(2));
    if (view.startsWith("\xFE\xFF"))
        return decodeWith(QStringConverter::Utf16BE, view.sliced(2));
    if (view.startsWith("\xEF\xBB\xBF"))
        return decodeWith(QStringConverter::Utf8, view.sliced(3));
    return decodeWith(QStringConverter::System, view);
}

QStringList TextLines::split(QStringView text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype at = 0; at < size; ++at) {
        const QChar c = text[at];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.sliced(start, at - start).toString());
        if (c == u'\r' && at + 1 < size && text[at + 1] == u'\n')
            ++at;
        start = at + 1;
    }
    if (start < size)
        lines.append(text.sliced(start).toString());
    return lines;
}

QByteArray TextLines::toBytes(const QStringList& lines)
{
    qsizetype units = 1;
    for (const QString& line : lines)
        units += line.size() + 2;
    QByteArray bytes;
    bytes.reserve(units * 2);
    const auto appendUnit = [&bytes](char16_t unit) {
        bytes.append(static_cast<char>(unit & 0xFF));
        bytes.append(static_cast<char>(unit >> 8));
    };
    appendUnit(0xFEFF);
    // The code units go out as they are, so that whatever a line holds (a
    // lone surrogate from a broken file included) reads back unchanged.
    for (const QString& line : lines) {
        for (const QChar c : line)
            appendUnit(c.unicode());
        appendUnit(u'\r');
        appendUnit(u'\n');
    }
    return bytes;
}

TextLines::LoadResult TextLines::load(const QString& path)
{
    LoadResult result;
    const FileBytes::ReadResult read = FileBytes::read(path);
    if (!read.ok) {
        result.reason = read.reason;
        return result;
    }
    result.ok = true;
    result.lines = fromBytes(read.bytes);
    return result;
}

} // namespace corvantis
