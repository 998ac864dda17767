#include "ui/CommandBinding.h"

#include "command/Command.h"
#include "command/ErrorReporter.h"

#include <QAbstractButton>
#include <QAction>

namespace corvantis {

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
    const auto follow = [&entry, &command, checkEntry] {
        const QString shortcut = shortcutText(command.shortcut());
        entry.setText(shortcut.isEmpty() ? command.caption() : command.caption() + QLatin1Char('\t') + shortcut);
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
