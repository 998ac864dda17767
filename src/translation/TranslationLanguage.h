#pragma once

#include <QString>

namespace corvantis {

class ProfileFile;

// The language of a translation file, as a BCP 47 name ("de", "pt-BR"), the
// names Qt's own catalogues go by; empty when it cannot be told.
//
// A file names its language in an entry of its own,
//
//   [Translation]
//   Language=de
//
// given as a locale name ("de", "pt_BR", "pt-BR") or as the language's name
// in English or in itself ("German", "Deutsch"). Without one, the file's name
// tells it the same way: "German.txt", "Deutsch.txt", "de.txt", "de_AT.txt".
QString languageNamedIn(const ProfileFile& file);
QString languageOfFileName(const QString& path);

// A language from its name as above; empty for anything else.
QString languageFromName(const QString& name);

} // namespace corvantis
