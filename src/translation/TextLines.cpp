#include "translation/TextLines.h"

#include "translation/FileBytes.h"

#include <QStringDecoder>
#include <QtEndian>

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
    // The next CR and the next LF are each found with Qt's search (which
    // looks at many code units at once); a line ends at the nearer one.
    QStringList lines;
    const qsizetype size = text.size();
    qsizetype start = 0;
    qsizetype nextCr = text.indexOf(u'\r');
    qsizetype nextLf = text.indexOf(u'\n');
    while (nextCr >= 0 || nextLf >= 0) {
        const bool crFirst = nextLf < 0 || (nextCr >= 0 && nextCr < nextLf);
        const qsizetype at = crFirst ? nextCr : nextLf;
        lines.append(text.sliced(start, at - start).toString());
        start = at + 1;
        if (crFirst && nextLf == start)
            ++start; // CR LF is one break
        if (nextCr >= 0 && nextCr < start)
            nextCr = text.indexOf(u'\r', start);
        if (nextLf >= 0 && nextLf < start)
            nextLf = text.indexOf(u'\n', start);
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
    QByteArray bytes(units * 2, Qt::Uninitialized);
    char* out = bytes.data();
    const auto put = [&out](const void* from, qsizetype count) {
        qToLittleEndian<char16_t>(from, count, out);
        out += 2 * count;
    };
    static constexpr char16_t kMark = 0xFEFF;
    static constexpr char16_t kLineBreak[] = {u'\r', u'\n'};
    put(&kMark, 1);
    // The code units go out as they are, so that whatever a line holds (a
    // lone surrogate from a broken file included) reads back unchanged.
    for (const QString& line : lines) {
        put(line.utf16(), line.size());
        put(kLineBreak, 2);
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
