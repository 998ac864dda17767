#pragma once

#include "translation/FileBytes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace corvantis {

// A translation file held in memory: "[Section]" headers and "Key=Value"
// entries, one to a line.
//
// Reading. The bytes are decoded as TextLines does (FF FE UTF-16LE, FE FF
// UTF-16BE, EF BB BF UTF-8, otherwise the locale's 8-bit encoding) and split
// at CR LF, CR and LF. A line is, in this order:
//  - a header when its first character that is not blank is '[' and a ']'
//    follows; the name lies between them, with blanks at its ends dropped;
//    whatever follows the ']' is ignored;
//  - a comment when its first character that is not blank is ';';
//  - an entry when it holds '=': the key is the text before the first '='
//    with blanks at its ends dropped, the value everything after it,
//    verbatim (blanks, quotation marks and further '=' included); a line
//    whose key comes out empty is no entry;
//  - anything else (empty lines, stray text) is no entry.
// "Blank" means a character up to U+0020. Lines before the first header
// belong to no section. Section and key names match without regard to
// letter case; of two sections or two keys of one name the first counts.
// A value read is at most kMaxValueLength characters: longer ones yield
// their first kMaxValueLength (one less when that would split a surrogate
// pair).
//
// Writing keeps every line it does not change as it was: a new section
// goes at the end of the file, a new key after the last line of its section
// that is not blank, and the value of an existing key is replaced on its
// own line, which keeps its key as it was spelled. Nothing else moves.
// The file always comes out as FF FE, then UTF-16LE text with a CR LF after
// every line, whatever encoding it was read in. Names and values that could
// not be read back as written are refused: a line break anywhere, a
// section name holding ']', a key holding '=' or beginning with '[' or ';',
// an empty name or one with blanks at its ends.
class ProfileFile {
public:
    static constexpr qsizetype kMaxValueLength = 2047;

    ProfileFile() = default;
    static ProfileFile fromBytes(const QByteArray& bytes);
    QByteArray toBytes() const;

    // The file at path; nothing when it cannot be read (reason then says why).
    static std::optional<ProfileFile> read(const QString& path, QString* reason = nullptr);
    // Replaces the file at path with this one, whole or not at all.
    FileBytes::WriteResult save(const QString& path) const;

    // The value of key in section; empty when the section or key is missing.
    QString value(const QString& section, const QString& key) const;

    // Sets the value of key in section, adding the section or the key when
    // missing. False, with the file unchanged, for names or a value that the
    // format cannot hold.
    bool setValue(const QString& section, const QString& key, const QString& value);

    static bool isStorableSection(const QString& section);
    static bool isStorableKey(const QString& key);
    static bool isStorableValue(const QString& value);

    QStringList lines() const;

private:
    enum class LineKind { Other, Header, Entry };
    struct Line {
        QString text;
        LineKind kind = LineKind::Other;
        QString name;             // section name of a header, key of an entry
        qsizetype valueStart = 0; // entries: where the value begins in text
    };
    static Line parse(QString text);

    // Index of the first header of that name, or -1.
    qsizetype findSection(const QString& section) const;
    // End of the section whose header is at index: the next header or the end.
    qsizetype sectionEnd(qsizetype header) const;
    qsizetype findKey(qsizetype header, const QString& key) const;

    std::vector<Line> lines_;
};

} // namespace corvantis
