#include "platform/RuntimeFolder.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace corvantis {

namespace {

QString withTrailingSlash(QString path)
{
    if (!path.endsWith(u'/'))
        path.append(u'/');
    return path;
}

bool isPrivateFolder(const QByteArray& path)
{
    if (!path.startsWith('/'))
        return false;
    // lstat: a link is not the folder, and whoever owns the link's
    // directory could point it elsewhere later.
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0)
        return false;
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 0777) == 0700;
}

} // namespace

QString perUserRuntimeFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (isPrivateFolder(runtime))
        return withTrailingSlash(QFile::decodeName(runtime));
    return withTrailingSlash(QDir::tempPath());
}

} // namespace corvantis
