#include "ui/CommandBinding.h"

#include "command/Command.h"
#include "command/ErrorReporter.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeySequence>

namespace corvantis {

namespace {

// The key as a menu shows it: the main Enter key by the name on its cap,
// "Enter", where Qt would call it "Return".
QKeySequence shownShortcut(QKeyCombination key)
{
    if (key.key() == Qt::Key_unknown || key.toCombined() == 0)
        return {};
    if (key.key() == Qt::Key_Return)
        key = QKeyCombination(key.keyboardModifiers(), Qt::Key_Enter);
    return QKeySequence(key);
}

} // namespace

void bindButton(QAbstractButton& button, Command& command, ErrorReporter& reporter, ButtonOptions options)
{
    const bool showsHint = options.showsHint;
    const auto follow = [&button, &command, showsHint] {
        button.setText(command.caption());
        if (showsHint)
            button.setToolTip(command.hint());
        button.setEnabled(command.isEnabled());
        button.setVisible(command.isVisible());
        if (button.isCheckable())
            button.setChecked(command.isChecked());
    };
    follow();
    QObject::connect(&command, &Command::changed, &button, follow);
    if (const Command* namer = options.accessibleName) {
        const auto followName = [&button, namer] { button.setAccessibleName(namer->caption()); };
        followName();
        QObject::connect(namer, &Command::changed, &button, followName);
    }
    QObject::connect(&button, &QAbstractButton::clicked, &command, [&button, &command, &reporter] {
        // A check box ticks itself when clicked; the tick belongs to the
        // command, which flips it when it runs.
        if (button.isCheckable())
            button.setChecked(command.isChecked());
        runReportingErrors(reporter, [&command] { command.execute(); });
    });
}

void bindMenuEntry(QAction& entry, Command& command, ErrorReporter& reporter, MenuEntryOptions options)
{
    const bool checkEntry = options.checkEntry;
    entry.setCheckable(checkEntry);
    // The shortcut is the entry's own, not part of its text: the menu shows
    // it in its column, in the words of the language in force, and a screen
    // reader hears the caption as the entry's name and the shortcut as its
    // key. Qt never runs an entry through it: the entries live in menus that
    // no widget holds, and keys are resolved by the program itself.
    entry.setShortcutContext(Qt::WidgetShortcut);
    entry.setShortcutVisibleInContextMenu(true);
    const auto follow = [&entry, &command, checkEntry] {
        entry.setText(command.caption());
        entry.setShortcut(shownShortcut(command.shortcut()));
        entry.setEnabled(command.isEnabled());
        entry.setVisible(command.isVisible());
        if (checkEntry)
            entry.setChecked(command.isChecked());
    };
    follow();
    QObject::connect(&command, &Command::changed, &entry, follow);
    QObject::connect(&entry, &QAction::triggered, &command, [&entry, &command, &reporter, checkEntry] {
        if (checkEntry)
            entry.setChecked(command.isChecked());
        runReportingErrors(reporter, [&command] { command.execute(); });
    });
}

} // namespace corvantis
