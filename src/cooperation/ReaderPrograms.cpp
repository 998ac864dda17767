#include "cooperation/ReaderPrograms.h"

#include "command/Commands.h"
#include "common/WindowProtocol.h"
#include "platform/WindowServices.h"

namespace corvantis {

ReaderPrograms::ReaderPrograms(const Commands& commands, WindowServices& windows)
    : nextSentence_(commands.nextSentence),
      windows_(windows)
{
    nextSentence_.setHandler([this] { nextSentenceInReader(); });
    commands.refreshEntries.setHandler([this] { updateReaderCommands(); });
}

QByteArray ReaderPrograms::mirandelClass()
{
    return QByteArrayLiteral("TMirdel");
}

QByteArray ReaderPrograms::pastovaneClass()
{
    return QByteArrayLiteral("TFormPastovane");
}

void ReaderPrograms::nextSentenceInReader()
{
    auto reader = windows_.findTopLevelWindow(mirandelClass());
    if (!reader)
        reader = windows_.findTopLevelWindow(pastovaneClass());
    if (!reader)
        return;
    // A reader that closes meanwhile makes the post fail; nobody waits for it.
    windows_.postMessage(*reader, WindowMessage{protocol::kNextSentenceMessage, 0, 0});
}

void ReaderPrograms::updateReaderCommands()
{
    const bool readerRuns = windows_.findTopLevelWindow(mirandelClass()).has_value()
                            || windows_.findTopLevelWindow(pastovaneClass()).has_value();
    nextSentence_.setVisible(readerRuns);
}

} // namespace corvantis
