#include "app/PopupMenus.h"

#include "command/Commands.h"
#include "command/ErrorReporter.h"
#include "ui/CommandBinding.h"

#include <QAction>
#include <QEvent>
#include <QKeySequence>
#include <QMenu>

#include <vector>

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

// The window's menu, top to bottom: the entries above "More", those of its
// submenu, and those below it. A new entry is one line here: its key is
// answered from this table at once, and the menu shows it when made.
struct MenuTable {
    std::vector<EntryDefinition> aboveMore;
    std::vector<EntryDefinition> more;
    std::vector<EntryDefinition> belowMore;
};

MenuTable menuTable(const Commands& commands)
{
    Command* const sentenceEnd = &commands.sentenceEndOption;
    return {
        .aboveMore = {{.name = "Mirandel2", .command = &commands.nextSentence},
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
        .more = {{.name = "Middlebuttoninanyprogram1", .command = &commands.middleButtonOption, .checkEntry = true},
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
        .belowMore = {{.name = "N2"}, {.name = "Exit2", .command = &commands.exit}},
    };
}

} // namespace

PopupMenus::PopupMenus(QWidget* window, const Commands& commands, ErrorReporter& reporter)
    : window_(window),
      commands_(commands),
      reporter_(reporter),
      more_(&commands.more)
{
    // What keys need, in the menu's order: "More" itself comes after the
    // entries above it and before its submenu's.
    const MenuTable table = menuTable(commands);
    const auto note = [this](const std::vector<EntryDefinition>& definitions, bool inSubmenu) {
        for (const EntryDefinition& definition : definitions)
            if (definition.command)
                entries_.append({definition.command, inSubmenu});
    };
    note(table.aboveMore, false);
    entries_.append({more_, false});
    note(table.more, true);
    note(table.belowMore, false);
}

QMenu* PopupMenus::windowMenu()
{
    if (!windowMenu_)
        makeWindowMenu();
    return windowMenu_;
}

QMenu* PopupMenus::saveButtonMenu()
{
    if (!saveButtonMenu_) {
        saveButtonMenu_ = new QMenu(window_);
        saveButtonMenu_->setObjectName(QStringLiteral("PopupMenu1"));
        // One entry with no caption and no command.
        saveButtonMenu_->addAction(QString());
    }
    return saveButtonMenu_;
}

void PopupMenus::makeWindowMenu()
{
    ErrorReporter& reporter = reporter_;
    windowMenu_ = new QMenu(window_);
    windowMenu_->setObjectName(QStringLiteral("TntPopupMenu1"));

    const auto addEntries = [&reporter](QMenu* menu, const std::vector<EntryDefinition>& definitions) {
        for (const EntryDefinition& definition : definitions) {
            QAction* action = definition.command ? menu->addAction(QString()) : menu->addSeparator();
            action->setObjectName(QString::fromLatin1(definition.name));
            if (definition.command)
                bindMenuEntry(*action, *definition.command, reporter, {.checkEntry = definition.checkEntry});
        }
    };

    const MenuTable table = menuTable(commands_);
    addEntries(windowMenu_, table.aboveMore);

    // "More" opens the submenu; choosing it runs More1, which does nothing.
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
    addEntries(submenu, table.more);

    addEntries(windowMenu_, table.belowMore);
    new ShortcutNamesFollowLanguage(windowMenu_);
    new ShortcutNamesFollowLanguage(submenu);

    // Before the menu opens, the entries that depend on other programs are
    // brought up to date.
    Command& enables = commands_.refreshEntries;
    QObject::connect(windowMenu_, &QMenu::aboutToShow, &enables,
                     [&enables, &reporter] { runReportingErrors(reporter, [&enables] { enables.execute(); }); });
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
