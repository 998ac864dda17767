#pragma once

#include <QProcess>
#include <QStringList>

namespace corvantis::test {

// Runs corvantis-message with the arguments, as another program runs it, and
// returns its exit code; -1 when it did not end by itself within the time.
inline int runMessageTool(const QStringList& arguments, int timeoutMs)
{
    QProcess tool;
    tool.start(QStringLiteral(CORVANTIS_BIN_DIR "/corvantis-message"), arguments);
    if (!tool.waitForFinished(timeoutMs) || tool.exitStatus() != QProcess::NormalExit)
        return -1;
    return tool.exitCode();
}

} // namespace corvantis::test
