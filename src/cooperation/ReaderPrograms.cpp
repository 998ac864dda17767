/*
 * Binds two entries of the command table to window lookups. The next-sentence command posts a
 * message to whichever reader window is found, and Enables1 shows that command only while either
 * reader's top-level window exists. Windows are looked up afresh on every call; nothing is cached.
 */
#include "cooperation/ReaderPrograms.h"

#include "command/CommandTable.h"
#include "common/WindowProtocol.h"
#include "platform/WindowServices.h"

namespace corvantis {

namespace {

constexpr char nextSentenceCommand[] = "MirandelOrPastovaneNextSentence0";

} // namespace

ReaderPrograms::ReaderPrograms(CommandTable& commands, WindowServices& windows) : commands_(commands), windows_(windows)
{
    // Both handlers capture this, so this object must outlive any call of them from the table.
    commands_[QLatin1String(nextSentenceCommand)].setHandler([this] { nextSentenceInReader(); });
    commands_[QStringLiteral("Enables1")].setHandler([this] { updateReaderCommands(); });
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
    // Mirandel is tried first, so with both readers open only Mirandel is told.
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
    commands_[QLatin1String(nextSentenceCommand)].setVisible(readerRuns);
}

} // namespace corvantis
