#include "platform/DesktopShell.h"

#include "platform/ProgramFile.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace corvantis {

void DesktopShell::startProgramFile(const QString& path)
{
    if (isProgramFile(path))
        starter_.start(QFileInfo(path).absoluteFilePath(), {});
}

void DesktopShell::openDocument(const QString& target)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath()));
}

void DesktopShell::startProgram(const QString& program, const QStringList& arguments)
{
    starter_.start(program, arguments);
}

} // namespace corvantis
