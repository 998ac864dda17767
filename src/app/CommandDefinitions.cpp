#include "app/CommandDefinitions.h"

#include "command/CommandTable.h"

#include <QKeySequence>

namespace corvantis {

namespace {

struct CommandDefinition {
    const char* name;
    const char* caption;
    const char* hint;
    QKeyCombination shortcut;
    const char* secondary; // a shortcut text, or empty
    bool enabled;
    bool visible;
    bool autoCheck;
};

constexpr QKeyCombination none{};
constexpr QKeyCombination ctrl(Qt::Key key) { return QKeyCombination(Qt::ControlModifier, key); }

} // namespace

void defineCommands(CommandTable& table)
{
    const CommandDefinition definitions[] = {
        {"Enter1", "", "", Qt::Key_Return, "", true, true, false},
        {"Record1", "Record", "Enter", none, "", true, true, false},
        {"Say1", "Say", "Enter", none, "", false, true, false},
        {"Stop1", "Stop", "", Qt::Key_End, "", true, true, false},
        {"Save1", "Save...", "", ctrl(Qt::Key_S), "Alt+S", false, true, false},
        {"MirandelOrPastovaneNextSentence0", "Mirandel or Pastovane next sentence", "",
         Qt::Key_PageDown, "Ctrl+V", true, true, false},
        {"Enables1", "", "", none, "", true, true, false},
        {"Exit1", "Exit", "", Qt::Key_Escape, "", true, true, false},
        {"More1", "More", "", none, "", true, true, false},
        {"Microphone1", "Microphone", "", ctrl(Qt::Key_M), "", true, false, false},
        {"About1", "About", "", none, "", true, true, false},
        {"Help1", "Help", "", Qt::Key_F1, "", true, true, false},
        {"AcMakeTranslationEnglish0", "", "", none, "", true, true, false},
        {"AcTranslateFromTranslationCurrent0", "", "", none, "", true, true, false},
        {"TranslateInterface0", "Translate interface...", "", none, "", true, true, false},
        {"AcMakeTranslationNew0", "", "", QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_T),
         "", true, true, false},
        {"Pause1", "P", "Pause", ctrl(Qt::Key_Return), "", false, true, false},
        {"Pause000", "Pause", "", ctrl(Qt::Key_Return), "", false, true, false},
        {"MiddleButtonInAnyProgram0", "Middle button in any program", "Middle button in any program",
         none, "", true, true, true},
        {"RightButtonInAnyProgram0", "Right button in any program", "Right button in any program",
         none, "", true, true, true},
        {"Save0", "S", "Save! Right button - Save and play!", none, "", false, true, false},
        // The words for the state that the colours show: the coloured
        // panel's accessible name (caption) and description and tooltip
        // (hint). Texts only: no handler, shown in no menu.
        {"StateIdle0", "Idle", "Idle: nothing is recorded or played", none, "", true, false, false},
        {"StateRecording0", "Recording", "Recording: Enter stops and plays it back", none, "", true, false, false},
        {"StateSaying0", "Saying", "Saying: the recording is played back", none, "", true, false, false},
        {"StatePaused0", "Paused", "Paused: the pause button continues", none, "", true, false, false},
    };
    for (const CommandDefinition& definition : definitions) {
        Command* command = table.add(QString::fromLatin1(definition.name));
        command->setCaption(QString::fromLatin1(definition.caption));
        command->setHint(QString::fromLatin1(definition.hint));
        if (definition.shortcut.key() != Qt::Key_unknown)
            command->setShortcut(definition.shortcut);
        if (*definition.secondary) {
            const QKeySequence secondary =
                QKeySequence::fromString(QString::fromLatin1(definition.secondary), QKeySequence::PortableText);
            command->setSecondaryShortcuts({secondary[0]});
        }
        command->setEnabled(definition.enabled);
        command->setVisible(definition.visible);
        command->setAutoCheck(definition.autoCheck);
    }
}

} // namespace corvantis
