#pragma once

#include <QKeyCombination>
#include <QList>

class QAction;
class QMenu;
class QWidget;

namespace corvantis {

class Command;
struct Commands;
class ErrorReporter;

// One entry of the window's popup menu that runs a command.
struct MenuEntry {
    QAction* action = nullptr;
    Command* command = nullptr;
    bool inSubmenu = false;
};

// The window's popup menu TntPopupMenu1 with its submenu "More", and the
// one-entry menu PopupMenu1 of the quick-save button.
class PopupMenus {
public:
    PopupMenus(QWidget* window, const Commands& commands, ErrorReporter& reporter);

    QMenu* windowMenu() const { return windowMenu_; }
    QMenu* saveButtonMenu() const { return saveButtonMenu_; }
    const QList<MenuEntry>& entries() const { return entries_; }

    // Key resolution, first step: when an entry at any depth, shown or not,
    // carries the key as its shortcut, the key is taken (true) and the
    // entry's command runs if the entry is enabled and, inside the submenu,
    // "More" is enabled too.
    bool takeKey(QKeyCombination key, ErrorReporter& reporter) const;

private:
    QMenu* windowMenu_;
    QMenu* saveButtonMenu_;
    Command* more_ = nullptr;
    QList<MenuEntry> entries_;
};

} // namespace corvantis
