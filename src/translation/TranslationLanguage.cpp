#include "translation/TranslationLanguage.h"

#include "translation/ProfileFile.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

namespace corvantis {

namespace {

bool isLanguage(QLocale::Language language)
{
    return language != QLocale::AnyLanguage && language != QLocale::C;
}

// "de", "deu", "pt_BR", "pt-BR", "zh_Hant_TW": a locale name.
QString languageOfLocaleName(const QString& name)
{
    static const QRegularExpression localeName(
        QStringLiteral("^[A-Za-z]{2,3}([_-][A-Za-z]{4})?([_-]([A-Za-z]{2}|[0-9]{3}))?$"));
    if (!localeName.match(name).hasMatch())
        return {};
    const QLocale locale(name);
    if (!isLanguage(locale.language()))
        return {};
    // A bare language gives the language alone; a territory named stays
    // (Qt's bcp47Name() would drop it where it is the language's first).
    const QString language = QLocale::languageToCode(locale.language());
    const bool territoryNamed = name.size() > 3 && locale.territory() != QLocale::AnyTerritory
                                && name.endsWith(QLocale::territoryToCode(locale.territory()), Qt::CaseInsensitive);
    return territoryNamed ? language + QLatin1Char('-') + QLocale::territoryToCode(locale.territory()) : language;
}

// "German", "Deutsch", "français": a language's name in English or in itself.
QString languageOfItsName(const QString& name)
{
    for (int value = QLocale::AnyLanguage + 1; value <= QLocale::LastLanguage; ++value) {
        const auto language = static_cast<QLocale::Language>(value);
        if (!isLanguage(language))
            continue;
        if (QLocale::languageToString(language).compare(name, Qt::CaseInsensitive) == 0
            || QLocale(language).nativeLanguageName().compare(name, Qt::CaseInsensitive) == 0)
            return QLocale::languageToCode(language);
    }
    return {};
}

} // namespace

QString languageFromName(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QString fromLocale = languageOfLocaleName(trimmed);
    return fromLocale.isEmpty() ? languageOfItsName(trimmed) : fromLocale;
}

QString languageNamedIn(const ProfileFile& file)
{
    return languageFromName(file.value(QStringLiteral("Translation"), QStringLiteral("Language")));
}

QString languageOfFileName(const QString& path)
{
    return languageFromName(QFileInfo(path).completeBaseName());
}

} // namespace corvantis
