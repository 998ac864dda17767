#include "app/PopupMenus.h"

#include "command/Commands.h"
#include "command/ErrorReporter.h"
#include "ui/CommandBinding.h"

#include <QAction>
#include <QEvent>
#include <QKeySequence>
#include <QMenu>

namespace corvantis {

namespace {

// A menu measures its entries when they change, not when Qt's own texts
// change language: a shortcut named anew ("End" becoming "Ende") is set
// again, so that the menu measures its column afresh.
class ShortcutNamesFollowLanguage : public QObject {
public:
    explicit ShortcutNamesFollowLanguage(QMenu* menu) : QObject(menu), menu_(menu) { menu->installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::LanguageChange) {
            for (QAction* action : menu_->actions()) {
                const QKeySequence shortcut = action->shortcut();
                if (shortcut.isEmpty())
                    continue;
                action->setShortcut(QKeySequence());
                action->setShortcut(shortcut);
            }
        }
        return false;
    }

private:
    QMenu* menu_;
};

struct EntryDefinition {
    const char* name;
    Command* command = nullptr; // nullptr for a separator
    bool checkEntry = false;
};

} // namespace

PopupMenus::PopupMenus(QWidget* window, const Commands& commands, ErrorReporter& reporter)
    : windowMenu_(new QMenu(window)),
      saveButtonMenu_(new QMenu(window))
{
    windowMenu_->setObjectName(QStringLiteral("TntPopupMenu1"));
    saveButtonMenu_->setObjectName(QStringLiteral("PopupMenu1"));

    const auto addEntries = [&](QMenu* menu, std::initializer_list<EntryDefinition> definitions, bool inSubmenu) {
        for (const EntryDefinition& definition : definitions) {
            QAction* action = definition.command ? menu->addAction(QString()) : menu->addSeparator();
            action->setObjectName(QString::fromLatin1(definition.name));
            if (!definition.command)
                continue;
            bindMenuEntry(*action, *definition.command, reporter, {.checkEntry = definition.checkEntry});
            entries_.append({action, definition.command, inSubmenu});
        }
    };

    addEntries(windowMenu_,
               {{.name = "Mirandel2", .command = &commands.nextSentence},
                {.name = "N5"},
                {.name = "Record2", .command = &commands.record},
                {.name = "Say2", .command = &commands.say},
                {.name = "Heartheoriginalagain1", .command = &commands.hearOriginalAgain},
                {.name = "Hearmytakeagain1", .command = &commands.hearTakeAgain},
                {.name = "Pause2", .command = &commands.pauseEntry},
                {.name = "N1"},
                {.name = "Stop2", .command = &commands.stop},
                {.name = "Save2", .command = &commands.saveAs},
                {.name = "N4"}},
               false);

    // "More" opens the submenu; choosing it runs More1, which does nothing.
    more_ = &commands.more;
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
    QObject::connect(submenu, &QMenu::aboutToShow, more_,
                     [this, &reporter] { runReportingErrors(reporter, [this] { more_->execute(); }); });
    entries_.append({more, more_, false});

    Command* const sentenceEnd = &commands.sentenceEndOption;
    addEntries(submenu,
               {{.name = "Middlebuttoninanyprogram1", .command = &commands.middleButtonOption, .checkEntry = true},
                {.name = "Rightbuttoninanyprogram1", .command = &commands.rightButtonOption, .checkEntry = true},
                {.name = "Pauseplayerswhileirepeat1", .command = &commands.pausePlayersOption, .checkEntry = true},
                {.name = "Heartheoriginalbeforemytake1", .command = &commands.hearOriginalOption, .checkEntry = true},
                {.name = "Stoptheplayersattheendofeachsentence1", .command = sentenceEnd, .checkEntry = true},
                {.name = "Endmytakewhenistopspeaking1", .command = &commands.handsFreeOption, .checkEntry = true},
                {.name = "Microphone2", .command = &commands.microphone},
                {.name = "N6"},
                {.name = "About2", .command = &commands.about},
                {.name = "Help2", .command = &commands.help},
                {.name = "N7"},
                {.name = "ranslateinterface1", .command = &commands.translateInterface}},
               true);

    addEntries(windowMenu_, {{.name = "N2"}, {.name = "Exit2", .command = &commands.exit}}, false);
    new ShortcutNamesFollowLanguage(windowMenu_);
    new ShortcutNamesFollowLanguage(submenu);

    // Before the menu opens, the entries that depend on other programs are
    // brought up to date.
    Command& enables = commands.refreshEntries;
    QObject::connect(windowMenu_, &QMenu::aboutToShow, &enables,
                     [&enables, &reporter] { runReportingErrors(reporter, [&enables] { enables.execute(); }); });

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
