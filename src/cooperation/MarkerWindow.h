#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

namespace corvantis {

class WindowServices;

// A one-pixel window that tells the click helper programs that an option is
// on: it is mapped exactly while its option is ticked. It carries its own
// X11 class, has no frame, sits on the bottom-right pixel of the primary
// screen in the button-face colour, takes no input and never the focus, and
// keeps out of the task bar and the window switcher: no window manager
// handles it. Hidden when created.
class MarkerWindow : public QWidget {
    Q_OBJECT
public:
    // className: the X11 class ("TFormCorvantisAutohotkey"); caption: the
    // window title, also its object name ("FormCorvantisAutohotkey").
    MarkerWindow(const QByteArray& className, const QString& caption, WindowServices& windows);

    // The middle-button and right-button markers.
    static QByteArray middleClassName();
    static QByteArray rightClassName();
    static QString middleCaption();
    static QString rightCaption();

    // Shown while ticked, hidden otherwise.
    void follow(bool ticked);
};

} // namespace corvantis
