#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace corvantis {

class ProfileFile;

// Moves a window's texts into a translation file and back. The file has two
// sections named after the window: "<window>_Captions" and "<window>_Hints",
// keyed by component name.
class WindowTranslation {
public:
    static QString captionsSection(const QWidget& window);
    static QString hintsSection(const QWidget& window);

    // Writes every caption and hint that is not blank (empty or only
    // characters up to U+0020), in the order of the walk, each as it is,
    // blanks at its ends included. List kinds write their lines each followed
    // by "/": a tab control when its titles are not all blank, a combo box
    // when it has an item, a radio group always, its caption first. False
    // when a name or text cannot be stored (a line break in it); the file
    // may then hold the entries written before it.
    static bool exportTexts(QWidget& window, ProfileFile& file);

    // Applies every caption and hint that the file holds and that is not
    // empty; missing or empty ones leave the component as it is. A list
    // value replaces the lines only when it has as many as the component
    // has now; the selected tab or item stays selected, and a radio group
    // takes the first line as its caption in any case.
    static void applyTexts(QWidget& window, const ProfileFile& file);

    // A list value as lines: each "/" ends a line, a final one adds no empty
    // line ("A/B/" and "A/B" both give A and B; "/" gives one empty line).
    static QStringList splitListValue(const QString& value);
    static QString joinListValue(const QStringList& lines);

    static bool isBlank(const QString& text);
};

} // namespace corvantis
