/*
 * Creates every command of the main window and gives them back in a Commands structure, named by
 * their role. define adds one named command to the table and sets its caption, hint, main and
 * secondary shortcut and its first enabled, visible and auto-check states. defineCommands calls it
 * once per command, in the order written, so that order becomes the table order. textOnlyCommands
 * picks out the eight commands that only carry words for states and button names.
 */
#include "app/CommandDefinitions.h"

#include "command/CommandTable.h"

#include <QKeySequence>

namespace corvantis {

namespace {

// Empty strings mean no caption, hint or secondary shortcut; a command starts enabled, visible and
// not auto-checked unless its definition says otherwise.
struct CommandDefinition {
    const char* name;
    const char* caption = "";
    const char* hint = "";
    // Left as {}, its key is Qt::Key_unknown, which define takes for no shortcut.
    QKeyCombination shortcut{};
    // Parsed in Qt's portable text form, such as "Alt+S" or "Ctrl+V".
    const char* secondary = ""; // a shortcut text, or empty
    // Seven commands start disabled: Say1, Save1, Pause1, Pause000, Save0, HearOriginalAgain0 and
    // HearTakeAgain0.
    bool enabled = true;
    // Nine start hidden: Microphone1, the five state words, the two button names and NoOriginal0.
    bool visible = true;
    // Set only for the six option commands, the two mouse-button options among them.
    bool autoCheck = false;
};

// ctrl(Qt::Key_S) gives Ctrl+S; a combination with more modifiers, such as Ctrl+Alt+T, is written
// out in full.
constexpr QKeyCombination ctrl(Qt::Key key)
{
    return QKeyCombination(Qt::ControlModifier, key);
}

// Returns the command that table.add created, so each Commands field is initialised from the
// command in the table.
Command& define(CommandTable& table, const CommandDefinition& definition)
{
    // The definitions are ASCII literals, so reading them as Latin-1 keeps them unchanged.
    Command* command = table.add(QString::fromLatin1(definition.name));
    command->setCaption(QString::fromLatin1(definition.caption));
    command->setHint(QString::fromLatin1(definition.hint));
    // Only definitions with a key get a main shortcut: Enter1 gets Return, Record1 none.
    if (definition.shortcut.key() != Qt::Key_unknown)
        command->setShortcut(definition.shortcut);
    // A non-empty text: its first character is not the terminating NUL.
    if (*definition.secondary) {
        // Only the first key combination of the parsed sequence is kept; "Alt+S" parses to exactly
        // one.
        const QKeySequence secondary =
            QKeySequence::fromString(QString::fromLatin1(definition.secondary), QKeySequence::PortableText);
        command->setSecondaryShortcuts({secondary[0]});
    }
    // The states are set last, once the shortcuts are in place.
    command->setEnabled(definition.enabled);
    command->setVisible(definition.visible);
    command->setAutoCheck(definition.autoCheck);
    return *command;
}

} // namespace

// Order matters where two commands share a key: Pause1 and Pause000 both carry Ctrl+Return, and as
// Pause1 comes first, the key resolver's search for the first command with that key finds Pause1.
// Some commands, such as Enter1 and Enables1, get no caption.
Commands defineCommands(CommandTable& table)
{
    // The initialisers run in the order written, which is the table order.
    return Commands{
        .enter = define(table, {.name = "Enter1", .shortcut = Qt::Key_Return}),
        .record = define(table, {.name = "Record1", .caption = "Record", .hint = "Enter"}),
        .say = define(table, {.name = "Say1", .caption = "Say", .hint = "Enter", .enabled = false}),
        .stop = define(table, {.name = "Stop1", .caption = "Stop", .shortcut = Qt::Key_End}),
        .saveAs = define(table, {.name = "Save1",
                                 .caption = "Save...",
                                 .shortcut = ctrl(Qt::Key_S),
                                 .secondary = "Alt+S",
                                 .enabled = false}),
        .nextSentence = define(table, {.name = "MirandelOrPastovaneNextSentence0",
                                       .caption = "Mirandel or Pastovane next sentence",
                                       .shortcut = Qt::Key_PageDown,
                                       .secondary = "Ctrl+V"}),
        .refreshEntries = define(table, {.name = "Enables1"}),
        .exit = define(table, {.name = "Exit1", .caption = "Exit", .shortcut = Qt::Key_Escape}),
        .more = define(table, {.name = "More1", .caption = "More"}),
        .microphone = define(
            table, {.name = "Microphone1", .caption = "Microphone", .shortcut = ctrl(Qt::Key_M), .visible = false}),
        .about = define(table, {.name = "About1", .caption = "About"}),
        .help = define(table, {.name = "Help1", .caption = "Help", .shortcut = Qt::Key_F1}),
        .makeEnglishTranslation = define(table, {.name = "AcMakeTranslationEnglish0"}),
        .applyCurrentTranslation = define(table, {.name = "AcTranslateFromTranslationCurrent0"}),
        .translateInterface = define(table, {.name = "TranslateInterface0", .caption = "Translate interface..."}),
        .makeNewTranslation =
            define(table, {.name = "AcMakeTranslationNew0",
                           .shortcut = QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_T)}),
        .pause = define(
            table,
            {.name = "Pause1", .caption = "P", .hint = "Pause", .shortcut = ctrl(Qt::Key_Return), .enabled = false}),
        .pauseEntry =
            define(table, {.name = "Pause000", .caption = "Pause", .shortcut = ctrl(Qt::Key_Return), .enabled = false}),
        .middleButtonOption = define(table, {.name = "MiddleButtonInAnyProgram0",
                                             .caption = "Middle button in any program",
                                             .hint = "Middle button in any program",
                                             .autoCheck = true}),
        .rightButtonOption = define(table, {.name = "RightButtonInAnyProgram0",
                                            .caption = "Right button in any program",
                                            .hint = "Right button in any program",
                                            .autoCheck = true}),
        .quickSave = define(table, {.name = "Save0",
                                    .caption = "S",
                                    .hint = "Save as the next numbered file. Right button: save and play",
                                    .enabled = false}),
        .pausePlayersOption =
            define(table, {.name = "PausePlayers0", .caption = "Pause players while I repeat", .autoCheck = true}),
        .hearOriginalOption =
            define(table, {.name = "HearOriginal0", .caption = "Hear the original before my take", .autoCheck = true}),
        .sentenceEndOption = define(table, {.name = "PauseAtSentenceEnd0",
                                            .caption = "Stop the players at the end of each sentence",
                                            .autoCheck = true}),
        .handsFreeOption =
            define(table, {.name = "HandsFree0", .caption = "End my take when I stop speaking", .autoCheck = true}),
        .stateIdle = define(
            table,
            {.name = "StateIdle0", .caption = "Idle", .hint = "Idle: nothing is recorded or played", .visible = false}),
        .stateRecording = define(table, {.name = "StateRecording0",
                                         .caption = "Recording",
                                         .hint = "Recording: Enter stops and plays it back",
                                         .visible = false}),
        .stateSaying = define(table, {.name = "StateSaying0",
                                      .caption = "Saying",
                                      .hint = "Saying: the recording is played back",
                                      .visible = false}),
        .statePaused = define(table, {.name = "StatePaused0",
                                      .caption = "Paused",
                                      .hint = "Paused: press the pause button or Ctrl+Enter to go on",
                                      .visible = false}),
        .videoPause = define(table, {.name = "DVDPause2"}),
        .pauseButtonName = define(table, {.name = "PauseButtonName0", .caption = "Pause", .visible = false}),
        .saveButtonName = define(table, {.name = "SaveButtonName0", .caption = "Save", .visible = false}),
        .stateNoSound = define(table, {.name = "StateNoSound0",
                                       .caption = "No sound",
                                       .hint = "No sound comes from the microphone: is it muted or switched off?",
                                       .visible = false}),
        .hearOriginalAgain = define(table, {.name = "HearOriginalAgain0",
                                            .caption = "Hear the original again",
                                            .shortcut = Qt::Key_F2,
                                            .enabled = false}),
        .hearTakeAgain = define(
            table,
            {.name = "HearTakeAgain0", .caption = "Hear my take again", .shortcut = Qt::Key_F3, .enabled = false}),
        .noOriginal =
            define(table, {.name = "NoOriginal0",
                           .caption = "There is no original for this take. Tick \"Hear the original before my take\" "
                                      "under More, play the sentence, then record.",
                           .visible = false}),
    };
}

// The size 8 matches the eight commands listed; the pointers refer into commands and stay valid
// only while that structure lives.
std::array<const Command*, 8> textOnlyCommands(const Commands& commands)
{
    // The four state words, the no-sound word, the two button names and the no-original message.
    return {&commands.stateIdle,    &commands.stateRecording,  &commands.stateSaying,    &commands.statePaused,
            &commands.stateNoSound, &commands.pauseButtonName, &commands.saveButtonName, &commands.noOriginal};
}

} // namespace corvantis
