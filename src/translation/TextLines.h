#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace corvantis {

// Text files as lists of lines: the form in which a chosen translation is
// copied to "Current.txt", and the text beneath the profile file.
//
// Reading takes the encoding from a byte-order mark: FF FE is UTF-16LE,
// FE FF UTF-16BE, EF BB BF UTF-8; without one of them the file is taken as
// text in the locale's 8-bit encoding. The mark is not part of the text.
// Undecodable bytes (an odd last byte of UTF-16, broken UTF-8) become U+FFFD.
//
// Writing always gives FF FE, then every line in UTF-16LE followed by CR LF.
class TextLines {
public:
    // The text of a file's bytes, decoded by its byte-order mark.
    static QString decode(const QByteArray& bytes);

    // Splits at CR LF, at a CR alone and at an LF alone. A final line break
    // adds no empty line, and an empty text has no lines.
    static QStringList split(QStringView text);

    static QStringList fromBytes(const QByteArray& bytes) { return split(decode(bytes)); }
    static QByteArray toBytes(const QStringList& lines);

    struct LoadResult {
        bool ok = false;
        QStringList lines;
        QString reason; // the system's reason when !ok
    };
    static LoadResult load(const QString& path);
};

} // namespace corvantis
