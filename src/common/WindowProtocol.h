#pragma once

#include <cstdint>

// What other programs rely on to find the recorder and talk to it.
namespace corvantis::protocol {

// X11 class (second string of WM_CLASS) of the main window: the key of the
// one-instance rule and the address of the record/say message.
inline constexpr const char* kMainWindowClass = "TFormCorvantis";
// The instance part of WM_CLASS of every window of ours.
inline constexpr const char* kInstanceName = "corvantis";
// The marker windows that the click helper programs watch.
inline constexpr const char* kMiddleMarkerClass = "TFormCorvantisAutohotkey";
inline constexpr const char* kRightMarkerClass = "TFormCorvantisAutohotkeyR";

// Window messages: the record/say toggle that the recorder receives, and the
// "next sentence" that it posts to the reader programs.
inline constexpr std::uint32_t kRecordSayMessage = 1024;
inline constexpr std::uint32_t kNextSentenceMessage = 1025;

} // namespace corvantis::protocol
