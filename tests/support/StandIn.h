#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A program that the recorder starts (a click helper, a video player) stood
// in for by fixtures/log-arguments: it writes its argument vector to
// "<its own path>.log".

// Installs the stand-in under that name in folder; returns its path, empty
// when it could not be installed.
inline QString installStandIn(const QTemporaryDir& folder, const QString& name)
{
    const QString path = folder.filePath(name);
    const bool installed =
        QFile::copy(QStringLiteral(CORVANTIS_SOURCE_DIR "/tests/cooperation/fixtures/log-arguments"), path)
        && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return installed ? path : QString();
}

// The argument vector a stand-in logged, as bytes; empty until it has run,
// "<bad log>" alone when the log does not hold the count of arguments that
// it says.
inline QList<QByteArray> loggedArgumentBytes(const QString& standInPath)
{
    QFile log(standInPath + QStringLiteral(".log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    const int count = log.readLine().trimmed().toInt();
    QList<QByteArray> parts = log.readAll().split('\0');
    parts.removeLast(); // after the last NUL
    return parts.size() == count ? parts : QList<QByteArray>{"<bad log>"};
}

// The same as text (UTF-8).
inline QStringList loggedArguments(const QString& standInPath)
{
    QStringList arguments;
    for (const QByteArray& argument : loggedArgumentBytes(standInPath))
        arguments << QString::fromUtf8(argument);
    return arguments;
}
