#pragma once

#include <QByteArray>

namespace corvantis {

class CommandTable;
class WindowServices;

// The reader programs Mirandel and Pastovane, found by their window
// classes each time: the next-sentence command tells the one that runs
// (Mirandel when both do) to go on, by window message 1025.
//
// Owns the handlers of MirandelOrPastovaneNextSentence0 and Enables1.
class ReaderPrograms {
public:
    ReaderPrograms(CommandTable& commands, WindowServices& windows);

    static QByteArray mirandelClass();
    static QByteArray pastovaneClass();

    // Posts 1025 (wParam 0, lParam 0) to the first window of class "TMirdel",
    // else to the first of class "TFormPastovane", else does nothing.
    void nextSentenceInReader();

    // Shows the next-sentence command only while one of the two runs.
    void updateReaderCommands();

private:
    CommandTable& commands_;
    WindowServices& windows_;
};

} // namespace corvantis
