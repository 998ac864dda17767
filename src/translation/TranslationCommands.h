#pragma once

#include "dialogs/FileDialogs.h"
#include "translation/QtTranslations.h"

#include <QString>

#include <functional>

class QWidget;

namespace corvantis {

class Command;
struct Commands;
class Shell;
struct FileLocations;

// The four translation commands of the main window, bound to the commands of
// its table:
//  - AcMakeTranslationEnglish0 writes "English.txt" from the window's texts;
//  - AcMakeTranslationNew0 writes "TranslationNew.txt" from the texts in
//    force and opens it with the desktop;
//  - AcTranslateFromTranslationCurrent0 applies "Current.txt" when there is
//    one;
//  - TranslateInterface0 lets the user choose a translation, copies it to
//    "Current.txt" in UTF-16LE and applies it.
// Applying a translation also brings Qt's own texts (the menus' key names,
// the file dialogs) into its language (QtTranslations): the language that
// "Current.txt" names (TranslationLanguage), else the one that the chosen
// file's name told when it was chosen, which is remembered for later starts.
// Failures are thrown as std::runtime_error with the text to show; the code
// that runs commands reports them. Files are written whole or not at all:
// a failure leaves the file that was there as it was.
//
// The locations are read when a command runs, so they may be filled in after
// construction (the window computes them while it is created).
class TranslationCommands {
public:
    // The commands whose handlers these are.
    struct Bound {
        Command& makeEnglish;        // AcMakeTranslationEnglish0
        Command& applyCurrent;       // AcTranslateFromTranslationCurrent0
        Command& translateInterface; // TranslateInterface0
        Command& makeNew;            // AcMakeTranslationNew0
    };
    // The four among the window's commands.
    static Bound boundTo(const Commands& commands);

    // Where the language of the chosen translation is kept between runs,
    // when "Current.txt" does not name it: recall gives it (empty for
    // none), remember keeps it. Without them it lasts for this run.
    struct LanguageMemory {
        std::function<QString()> recall;
        std::function<void(const QString&)> remember;
    };

    TranslationCommands(Bound commands, QWidget& window, const FileLocations& locations, Shell& shell,
                        FileDialogs& dialogs, LanguageMemory memory = {});

    QString translationNewFile() const;

    void writeEnglishTranslation();
    void writeNewTranslation();
    void applyCurrentTranslation();
    void chooseTranslation();

private:
    // Writes the window's texts into target inside TranslationsFolder,
    // keeping the entries it holds that the walk does not write.
    void exportTo(const QString& target);

    Command& applyCurrent_;
    QWidget& window_;
    const FileLocations& locations_;
    Shell& shell_;
    FileDialogs& dialogs_;
    // The translation dialog keeps its file name and folder between runs.
    FileDialogRequest translationDialog_;
    LanguageMemory memory_;
    QString languageThisRun_; // remembered here without a memory
    QtTranslations qtTranslations_;
};

} // namespace corvantis
