#pragma once

#include <QString>

namespace corvantis {

// The program's own message boxes. The real ones are modal Qt boxes; tests
// replace them to read what would have been shown.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A plain message box with one OK button; the text is never markup.
    virtual void showMessage(const QString& title, const QString& text) = 0;
};

} // namespace corvantis
