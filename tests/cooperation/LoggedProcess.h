#pragma once

#include <QObject>
#include <QProcess>
#include <QStringList>

// A program run by a test whose standard output is a log, one line per
// event. The lines are collected as they come; the program is killed when
// the object goes, if it still runs.
class LoggedProcess {
public:
    LoggedProcess()
    {
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &process, [this] {
            while (process.canReadLine())
                lines << QString::fromUtf8(process.readLine()).trimmed();
        });
    }
    ~LoggedProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    LoggedProcess(const LoggedProcess&) = delete;
    LoggedProcess& operator=(const LoggedProcess&) = delete;

    void start(const QString& program, const QStringList& arguments)
    {
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(program, arguments);
    }

    bool has(const QString& line) const { return lines.contains(line); }
    qsizetype count(const QString& line) const { return lines.count(line); }

    // The lines logged before the first of that line.
    QStringList before(const QString& line) const
    {
        const qsizetype index = lines.indexOf(line);
        return index < 0 ? lines : lines.mid(0, index);
    }

    void send(const QByteArray& command) { process.write(command + '\n'); }

    QProcess process;
    QStringList lines;
};
