#pragma once

#include <QString>

#include <memory>

class QTranslator;

namespace corvantis {

// Qt's own texts (the key names in the menus' shortcut column, the file
// dialogs' labels and buttons, the message boxes' buttons) in the language
// of the translation in force: Qt's catalogue "qt_<language>.qm" from the
// folder where Qt keeps them (Debian: package qt6-translations-l10n). A
// language without a catalogue there, or none at all, leaves Qt's English,
// quietly.
class QtTranslations {
public:
    // folder: where the catalogues are; by default Qt's own folder for them.
    explicit QtTranslations(QString folder = defaultFolder());
    ~QtTranslations();
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;

    static QString defaultFolder();

    // Installs the catalogue of language (a BCP 47 name; empty for none) in
    // place of the one installed before. Returns whether one is installed.
    bool use(const QString& language);

private:
    QString folder_;
    QString language_;
    std::unique_ptr<QTranslator> translator_;
};

} // namespace corvantis
