#pragma once

#include "command/Command.h"

namespace corvantis {

// The window's commands by what they do, each the command of that name in
// the window's command table (its objectName in brackets). The members
// stand in table order, the order in which the commands are defined.
struct Commands {
    Command& enter;                   // Enter1: record, or say while recording
    Command& record;                  // Record1
    Command& say;                     // Say1
    Command& stop;                    // Stop1
    Command& saveAs;                  // Save1: "Save..." with a dialog
    Command& nextSentence;            // MirandelOrPastovaneNextSentence0
    Command& refreshEntries;          // Enables1: entries that depend on other programs
    Command& exit;                    // Exit1
    Command& more;                    // More1: opens the submenu
    Command& microphone;              // Microphone1
    Command& about;                   // About1
    Command& help;                    // Help1
    Command& makeEnglishTranslation;  // AcMakeTranslationEnglish0
    Command& applyCurrentTranslation; // AcTranslateFromTranslationCurrent0
    Command& translateInterface;      // TranslateInterface0
    Command& makeNewTranslation;      // AcMakeTranslationNew0
    Command& pause;                   // Pause1: the pause button
    Command& pauseEntry;              // Pause000: the window menu's pause
    Command& middleButtonOption;      // MiddleButtonInAnyProgram0
    Command& rightButtonOption;       // RightButtonInAnyProgram0
    Command& quickSave;               // Save0
    Command& pausePlayersOption;      // PausePlayers0: players pause while the user records
    Command& hearOriginalOption;      // HearOriginal0: a say plays the original before the take
    Command& sentenceEndOption;       // PauseAtSentenceEnd0: players stop at each sentence's end
    Command& handsFreeOption;         // HandsFree0: takes start and end by themselves
    // The words for the state that the colours show (texts only: no
    // handler, in no menu): caption the name, hint the description.
    Command& stateIdle;      // StateIdle0
    Command& stateRecording; // StateRecording0
    Command& stateSaying;    // StateSaying0
    Command& statePaused;    // StatePaused0
    // Run by no control, key or menu of the window: stops the recorder and
    // pauses the video player (DVDPause2).
    Command& videoPause; // DVDPause2
    // What screen readers call the speed buttons "P" and "S" (texts only,
    // as the state words): caption the name.
    Command& pauseButtonName; // PauseButtonName0
    Command& saveButtonName;  // SaveButtonName0
    Command& stateNoSound;    // StateNoSound0: recording, but no sound arrives
    // A say of one part alone: the original heard before the take, or the
    // take without it.
    Command& hearOriginalAgain; // HearOriginalAgain0
    Command& hearTakeAgain;     // HearTakeAgain0
    // What the user is told when the original alone is asked for and there
    // is none (text only, as the state words): caption the message.
    Command& noOriginal; // NoOriginal0
};

} // namespace corvantis
