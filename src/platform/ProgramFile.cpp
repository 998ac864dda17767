#include "platform/ProgramFile.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace corvantis {

bool isProgramFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    // access() asks the kernel itself, with this process's user and groups.
    return ::stat(name.constData(), &status) == 0 && S_ISREG(status.st_mode) && ::access(name.constData(), X_OK) == 0;
}

} // namespace corvantis
