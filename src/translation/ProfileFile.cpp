/*
 * Keeps a translation file as a vector of parsed lines, each holding its original text plus what
 * parse found in it. This lets writing change one line and leave every other line's text as read.
 * fromBytes and read fill the vector. value and setValue find sections and keys by linear scan
 * with case-insensitive comparison. toBytes and save join the original texts back. A section runs
 * from its header to the next header, so key lookups scan only between those indices.
 */
#include "translation/ProfileFile.h"

#include "translation/TextLines.h"

namespace corvantis {

namespace {

bool isBlank(QChar c)
{
    // Every code unit up to the space counts, so tabs, NUL and other control characters are blanks
    // too.
    return c.unicode() <= 0x20;
}

QStringView trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool holdsLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

bool isTrimmedName(const QString& name)
{
    // For example "Key" passes, while "" and " Key" fail.
    return !name.isEmpty() && trimBlanks(name).size() == name.size();
}

} // namespace

ProfileFile::Line ProfileFile::parse(QString text)
{
    Line line;
    line.text = std::move(text);
    const QStringView view(line.text);
    qsizetype first = 0;
    while (first < view.size() && isBlank(view[first]))
        ++first;
    // An empty or all-blank line stays Other.
    if (first == view.size())
        return line;
    if (view[first] == u'[') {
        const qsizetype close = view.indexOf(u']', first + 1);
        // Without a closing ']' the line falls through: "[a=b" becomes an entry whose key is "[a".
        if (close >= 0) {
            line.kind = LineKind::Header;
            // "  [ Main ]x" gives the header name "Main"; the text after ']' is ignored.
            line.name = trimBlanks(view.sliced(first + 1, close - first - 1)).toString();
            return line;
        }
    }
    if (view[first] == u';')
        return line;
    // The search starts at 0, but leading blanks hold no '='. For "a=b=c" the key is "a" and the
    // value "b=c".
    const qsizetype equals = view.indexOf(u'=');
    if (equals < 0)
        return line;
    const QStringView key = trimBlanks(view.first(equals));
    // A line such as "=x" has an empty key and stays Other.
    if (key.isEmpty())
        return line;
    line.kind = LineKind::Entry;
    line.name = key.toString();
    // valueStart points just past the '=' in the untouched text, so the value keeps its leading
    // blanks.
    line.valueStart = equals + 1;
    return line;
}

ProfileFile ProfileFile::fromBytes(const QByteArray& bytes)
{
    ProfileFile file;
    const QStringList lines = TextLines::fromBytes(bytes);
    file.lines_.reserve(static_cast<size_t>(lines.size()));
    for (const QString& line : lines)
        file.lines_.push_back(parse(line));
    return file;
}

std::optional<ProfileFile> ProfileFile::read(const QString& path, QString* reason)
{
    const FileBytes::ReadResult read = FileBytes::read(path);
    if (!read.ok) {
        if (reason)
            *reason = read.reason;
        return std::nullopt;
    }
    return fromBytes(read.bytes);
}

FileBytes::WriteResult ProfileFile::save(const QString& path) const
{
    return FileBytes::replace(path, toBytes());
}

QStringList ProfileFile::lines() const
{
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(lines_.size()));
    for (const Line& line : lines_)
        texts.append(line.text);
    return texts;
}

QByteArray ProfileFile::toBytes() const
{
    return TextLines::toBytes(lines());
}

qsizetype ProfileFile::findSection(const QString& section) const
{
    // Only the first header of a name is ever found, so later duplicates are dead to both reading
    // and writing.
    for (size_t index = 0; index < lines_.size(); ++index)
        if (lines_[index].kind == LineKind::Header && sameName(lines_[index].name, section))
            return static_cast<qsizetype>(index);
    return -1;
}

qsizetype ProfileFile::sectionEnd(qsizetype header) const
{
    // Lines before the first header belong to no section and can never be reached by findKey.
    size_t index = static_cast<size_t>(header) + 1;
    while (index < lines_.size() && lines_[index].kind != LineKind::Header)
        ++index;
    return static_cast<qsizetype>(index);
}

qsizetype ProfileFile::findKey(qsizetype header, const QString& key) const
{
    const qsizetype end = sectionEnd(header);
    for (qsizetype index = header + 1; index < end; ++index) {
        const Line& line = lines_[static_cast<size_t>(index)];
        if (line.kind == LineKind::Entry && sameName(line.name, key))
            return index;
    }
    return -1;
}

QString ProfileFile::value(const QString& section, const QString& key) const
{
    const qsizetype header = findSection(section);
    if (header < 0)
        return {};
    const qsizetype entry = findKey(header, key);
    if (entry < 0)
        return {};
    const Line& line = lines_[static_cast<size_t>(entry)];
    QStringView value = QStringView(line.text).sliced(line.valueStart);
    // For example, a 3000-character value gives its first 2047 characters. If the 2047th is a high
    // surrogate, it gives 2046.
    if (value.size() > kMaxValueLength) {
        value = value.first(kMaxValueLength);
        // Half a character is no text: drop a high surrogate left alone.
        if (value.back().isHighSurrogate())
            value.chop(1);
    }
    return value.toString();
}

bool ProfileFile::isStorableSection(const QString& section)
{
    // A ']' would end the header early when read back, and a line break would split the line.
    return isTrimmedName(section) && !holdsLineBreak(section) && !section.contains(u']');
}

bool ProfileFile::isStorableKey(const QString& key)
{
    // A key starting with '[' could read back as a header, one starting with ';' as a comment, and
    // an '=' would cut the key short.
    return isTrimmedName(key) && !holdsLineBreak(key) && !key.contains(u'=') && !key.startsWith(u'[')
           && !key.startsWith(u';');
}

bool ProfileFile::isStorableValue(const QString& value)
{
    return !holdsLineBreak(value);
}

bool ProfileFile::setValue(const QString& section, const QString& key, const QString& value)
{
    // Every check comes before any change, so false leaves the lines as they were.
    if (!isStorableSection(section) || !isStorableKey(key) || !isStorableValue(value))
        return false;

    const qsizetype header = findSection(section);
    if (header < 0) {
        // The new lines go through parse, so their kinds and names are set for later lookups in
        // this same file.
        lines_.push_back(parse(QLatin1Char('[') + section + QLatin1Char(']')));
        lines_.push_back(parse(key + QLatin1Char('=') + value));
        return true;
    }

    const qsizetype entry = findKey(header, key);
    if (entry >= 0) {
        Line& line = lines_[static_cast<size_t>(entry)];
        // Everything up to and including the '=' keeps its spelling. " key = old" set to "new"
        // becomes " key =new". name and valueStart stay valid.
        line.text = line.text.first(line.valueStart) + value;
        return true;
    }

    // After the section's last line that is not blank, so that an empty
    // line separating it from the next section stays where it is.
    qsizetype at = sectionEnd(header);
    // Example: header at 3, "a=1" at 4, an empty line at 5 and the next header at 6. sectionEnd
    // gives 6, the blank line steps it back to 5, and the new entry lands right after "a=1". The
    // loop never goes above header + 1.
    while (at > header + 1 && trimBlanks(lines_[static_cast<size_t>(at - 1)].text).isEmpty())
        --at;
    lines_.insert(lines_.begin() + at, parse(key + QLatin1Char('=') + value));
    return true;
}

} // namespace corvantis
