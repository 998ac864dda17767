#include "app/PopupMenus.h"

#include "command/CommandTable.h"
#include "command/ErrorReporter.h"
#include "ui/CommandBinding.h"

#include <QAction>
#include <QMenu>

namespace corvantis {

namespace {

struct EntryDefinition {
    const char* name;
    const char* command; // nullptr for a separator
    bool checkEntry;
};

} // namespace

PopupMenus::PopupMenus(QWidget* window, CommandTable& commands, ErrorReporter& reporter)
    : windowMenu_(new QMenu(window)), saveButtonMenu_(new QMenu(window))
{
    windowMenu_->setObjectName(QStringLiteral("TntPopupMenu1"));
    saveButtonMenu_->setObjectName(QStringLiteral("PopupMenu1"));

    const auto addEntries = [&](QMenu* menu, std::initializer_list<EntryDefinition> definitions,
                                bool inSubmenu) {
        for (const EntryDefinition& definition : definitions) {
            QAction* action = definition.command ? menu->addAction(QString()) : menu->addSeparator();
            action->setObjectName(QString::fromLatin1(definition.name));
            if (!definition.command)
                continue;
            Command& command = commands[QString::fromLatin1(definition.command)];
            bindMenuEntry(*action, command, reporter, definition.checkEntry);
            entries_.append({action, &command, inSubmenu});
        }
    };

    addEntries(windowMenu_,
               {{"Mirandel2", "MirandelOrPastovaneNextSentence0", false},
                {"N5", nullptr, false},
                {"Record2", "Record1", false},
                {"Say2", "Say1", false},
                {"Pause2", "Pause000", false},
                {"N1", nullptr, false},
                {"Stop2", "Stop1", false},
                {"Save2", "Save1", false},
                {"N4", nullptr, false}},
               false);

    // "More" opens the submenu; choosing it runs More1, which does nothing.
    more_ = &commands[QStringLiteral("More1")];
    auto* submenu = new QMenu(windowMenu_);
    QAction* more = windowMenu_->addMenu(submenu);
    more->setObjectName(QStringLiteral("More2"));
    const auto followMore = [more, submenu, this] {
        more->setText(more_->caption());
        more->setEnabled(more_->isEnabled());
        more->setVisible(more_->isVisible());
        submenu->setEnabled(more_->isEnabled());
    };
    followMore();
    QObject::connect(more_, &Command::changed, more, followMore);
    QObject::connect(submenu, &QMenu::aboutToShow, more_, [this, &reporter] {
        runReportingErrors(reporter, [this] { more_->execute(); });
    });
    entries_.append({more, more_, false});

    addEntries(submenu,
               {{"Middlebuttoninanyprogram1", "MiddleButtonInAnyProgram0", true},
                {"Rightbuttoninanyprogram1", "RightButtonInAnyProgram0", true},
                {"Microphone2", "Microphone1", false},
                {"N6", nullptr, false},
                {"About2", "About1", false},
                {"Help2", "Help1", false},
                {"N7", nullptr, false},
                {"ranslateinterface1", "TranslateInterface0", false}},
               true);

    addEntries(windowMenu_, {{"N2", nullptr, false}, {"Exit2", "Exit1", false}}, false);

    // Before the menu opens, the entries that depend on other programs are
    // brought up to date.
    Command& enables = commands[QStringLiteral("Enables1")];
    QObject::connect(windowMenu_, &QMenu::aboutToShow, &enables, [&enables, &reporter] {
        runReportingErrors(reporter, [&enables] { enables.execute(); });
    });

    // The quick-save button's menu: one entry with no caption and no command.
    saveButtonMenu_->addAction(QString());
}

bool PopupMenus::takeKey(QKeyCombination key, ErrorReporter& reporter) const
{
    const QKeyCombination wanted = normalisedKey(key);
    for (const MenuEntry& entry : entries_) {
        const QKeyCombination shortcut = entry.command->shortcut();
        if (shortcut.key() == Qt::Key_unknown || shortcut != wanted)
            continue;
        const bool reachable = entry.command->isEnabled() && (!entry.inSubmenu || more_->isEnabled());
        if (reachable)
            runReportingErrors(reporter, [&entry] { entry.command->execute(); });
        return true;
    }
    return false;
}

} // namespace corvantis
