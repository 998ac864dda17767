#pragma once

#include "ui/FileDialogs.h"

#include <QString>

class QWidget;

namespace corvantis {

class CommandTable;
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
// Failures are thrown as std::runtime_error with the text to show; the code
// that runs commands reports them. Files are written whole or not at all:
// a failure leaves the file that was there as it was.
//
// The locations are read when a command runs, so they may be filled in after
// construction (the window computes them while it is created).
class TranslationCommands {
public:
    TranslationCommands(CommandTable& commands, QWidget& window, const FileLocations& locations, Shell& shell,
                        FileDialogs& dialogs);

    QString translationNewFile() const;

    void writeEnglishTranslation();
    void writeNewTranslation();
    void applyCurrentTranslation();
    void chooseTranslation();

private:
    // Writes the window's texts into target inside TranslationsFolder,
    // keeping the entries it holds that the walk does not write.
    void exportTo(const QString& target);

    CommandTable& commands_;
    QWidget& window_;
    const FileLocations& locations_;
    Shell& shell_;
    FileDialogs& dialogs_;
    // The translation dialog keeps its file name and folder between runs.
    FileDialogRequest translationDialog_;
};

} // namespace corvantis
