#pragma once

#include <QObject>

#include <functional>

class QKeyEvent;
class QWidget;

namespace corvantis {

class CommandTable;
class ErrorReporter;
class PopupMenus;

// Turns a key pressed anywhere in the main window into a command, in this
// order: a popup menu entry that carries the key (at any depth); else the
// first command of the table that carries it, the key being taken only if
// that command ran; else the keys that reach the controls without a mouse
// (below); else the window's own key handler, and then the focused control,
// unless the handler discarded the key.
//
// Keys that no command carries and that reach what the mouse reaches:
//  - Shift+F10 opens the window's menu at the focused control, as the Menu
//    key does (most laptops have none);
//  - Ctrl+Space ticks or unticks the focused check box. Space alone stays
//    inert, so that a stray press never changes an option.
//
// Qt's shortcut system is not used: it disables the shortcut of a hidden
// action, and its order is not ours.
class KeyResolver : public QObject {
    Q_OBJECT
public:
    // keyHandler returns true when it discards the key.
    using KeyHandler = std::function<bool(const QKeyEvent&)>;
    // wheelHandler sees every wheel turn over the window; it never takes it.
    using WheelHandler = std::function<void(int delta)>;

    KeyResolver(QWidget* window, const PopupMenus& menus, const CommandTable& commands, ErrorReporter& reporter,
                KeyHandler keyHandler, WheelHandler wheelHandler, QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool resolve(const QKeyEvent& event);
    bool reachControl(QObject* receiver, const QKeyEvent& event);
    // Hands the event on to the widget as Qt would, without resolving it again.
    void deliver(QObject* receiver, QEvent* event);

    QWidget* window_;
    const PopupMenus& menus_;
    const CommandTable& commands_;
    ErrorReporter& reporter_;
    KeyHandler keyHandler_;
    WheelHandler wheelHandler_;
    QEvent* delivering_ = nullptr;
};

} // namespace corvantis
