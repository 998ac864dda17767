#include "translation/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace corvantis {

QtTranslations::QtTranslations(QString folder) : folder_(std::move(folder)) {}

// The translator takes itself out of the application as it goes.
QtTranslations::~QtTranslations() = default;

QString QtTranslations::defaultFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool QtTranslations::use(const QString& language)
{
    if (language == language_)
        return translator_ != nullptr;
    language_ = language;
    translator_.reset();
    if (language.isEmpty())
        return false;
    auto translator = std::make_unique<QTranslator>();
    // "qt_de.qm" holds the catalogues of Qt's modules ("qtbase_de.qm") and
    // loads them from the same folder.
    if (!translator->load(QLocale(language), QStringLiteral("qt"), QStringLiteral("_"), folder_))
        return false;
    QCoreApplication::installTranslator(translator.get());
    translator_ = std::move(translator);
    return true;
}

} // namespace corvantis
