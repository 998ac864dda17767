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

// Installs the stand-in under that name in folder; returns its path.
inline QString installStandIn(const QTemporaryDir& folder, const QString& name)
{
    const QString path = folder.filePath(name);
    QFile::copy(QStringLiteral(CORVANTIS_SOURCE_DIR "/tests/cooperation/fixtures/log-arguments"), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The argument vector a stand-in logged; empty until it has run.
inline QStringList loggedArguments(const QString& standInPath)
{
    QFile log(standInPath + QStringLiteral(".log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    const QByteArray count = log.readLine();
    QStringList arguments;
    const QList<QByteArray> parts = log.readAll().split('\0');
    for (qsizetype i = 0; i + 1 < parts.size(); ++i)
        arguments << QString::fromUtf8(parts[i]);
    return count.trimmed().toInt() == arguments.size() ? arguments : QStringList{QStringLiteral("<bad log>")};
}
