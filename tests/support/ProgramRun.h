#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace corvantis::test {

// Runs a program (espeak-ng, sox) to its end; false, with its output in
// *error, when it did not end well within a minute.
inline bool runToEnd(const QString& program, const QStringList& arguments, QString* error)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    *error = program + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAll()) + process.errorString();
    return false;
}

} // namespace corvantis::test
