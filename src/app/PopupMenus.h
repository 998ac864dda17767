#pragma once

#include <QKeyCombination>
#include <QList>

class QMenu;
class QWidget;

namespace corvantis {

class Command;
struct Commands;
class ErrorReporter;

// One entry of the window's popup menu that runs a command.
struct MenuEntry {
    Command* command = nullptr;
    bool inSubmenu = false;
};

// The window's popup menu TntPopupMenu1 with its submenu "More", and the
// one-entry menu PopupMenu1 of the quick-save button.
//
// The entries are a table (PopupMenus.cpp), and the table alone answers
// keys; the menus themselves are made from it when first asked for, so that
// the window's first frame waits for none of them. A menu made late shows
// what its commands say then (captions of the translation in force, enabled,
// ticked) and follows them from there on.
class PopupMenus {
public:
    PopupMenus(QWidget* window, const Commands& commands, ErrorReporter& reporter);

    // Made at the first call.
    QMenu* windowMenu();
    QMenu* saveButtonMenu();
    const QList<MenuEntry>& entries() const { return entries_; }

    // Key resolution, first step: when an entry at any depth, shown or not,
    // carries the key as its shortcut, the key is taken (true) and the
    // entry's command runs if the entry is enabled and, inside the submenu,
    // "More" is enabled too. Needs no menu to have been made.
    bool takeKey(QKeyCombination key, ErrorReporter& reporter) const;

private:
    void makeWindowMenu();

    QWidget* window_;
    const Commands& commands_;
    ErrorReporter& reporter_;
    QMenu* windowMenu_ = nullptr;
    QMenu* saveButtonMenu_ = nullptr;
    Command* more_ = nullptr;
    QList<MenuEntry> entries_;
};

} // namespace corvantis
