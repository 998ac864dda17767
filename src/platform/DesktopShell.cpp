#include "platform/DesktopShell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace corvantis {

void DesktopShell::open(const QString& target)
{
    const QFileInfo info(target);
    if (info.isFile() && info.isExecutable()) {
        QProcess::startDetached(info.absoluteFilePath(), {});
        return;
    }
    openDocument(target);
}

void DesktopShell::openDocument(const QString& target)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath()));
}

void DesktopShell::startProgram(const QString& program, const QStringList& arguments)
{
    // QProcess executes the program directly with this argument vector; no
    // shell sees the arguments.
    QProcess::startDetached(program, arguments);
}

} // namespace corvantis
