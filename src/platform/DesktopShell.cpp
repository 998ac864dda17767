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

void DesktopShell::openDocumentOrTell(const QString& target, std::function<void()> notOpened)
{
    // xdg-open ends with 0 once a program has the document (or, on a desktop
    // without its own opener, once that program ends), and with another
    // status when it found none (3) or the one it found failed (4).
    const pid_t started =
        starter_.start(QStringLiteral("xdg-open"), {QFileInfo(target).absoluteFilePath()}, [notOpened](bool succeeded) {
            if (!succeeded && notOpened)
                notOpened();
        });
    if (started < 0 && notOpened)
        QMetaObject::invokeMethod(&starter_, notOpened, Qt::QueuedConnection);
}

void DesktopShell::startProgram(const QString& program, const QStringList& arguments)
{
    starter_.start(program, arguments);
}

} // namespace corvantis
