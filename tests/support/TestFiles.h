#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

namespace corvantis::test {

// The whole content of a file; "<cannot be read>" when it cannot be opened,
// so that a missing file never passes for an empty one.
inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<cannot be read>");
    return file.readAll();
}

// Makes bytes the whole content of a file, with the given permissions when
// there are any; false when that fails.
[[nodiscard]] inline bool writeFile(const QString& path, const QByteArray& bytes,
                                    std::optional<QFileDevice::Permissions> permissions = std::nullopt)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
           && (!permissions || file.setPermissions(*permissions));
}

} // namespace corvantis::test
