#include "settings/ProgramOptions.h"

#include "platform/SiblingTemporaryFile.h"

#include <QByteArray>
#include <QFileInfo>
#include <QSettings>

namespace corvantis {

namespace {

struct OptionDefault {
    const QString& key;
    bool on;
};

const OptionDefault kDefaults[] = {
    {ProgramOptions::kPausePlayers, true},
    {ProgramOptions::kHearOriginal, false},
    {ProgramOptions::kPauseAtSentenceEnd, false},
};

// More than any options file this program writes: a larger file is not ours.
constexpr qint64 kLargestFile = 64 * 1024;

const QString kTrue = QStringLiteral("true");
const QString kFalse = QStringLiteral("false");

// A key that the INI format keeps as it is.
bool isPlainKey(const QString& key)
{
    if (key.isEmpty())
        return false;
    for (const QChar c : key) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_'))
            return false;
    }
    return true;
}

} // namespace

QString ProgramOptions::pathBeside(const QString& settingsFile)
{
    return QFileInfo(settingsFile).absolutePath() + QStringLiteral("/options.ini");
}

bool ProgramOptions::flag(const QString& key) const
{
    const QString value = values_.value(key);
    if (value == kTrue)
        return true;
    if (value == kFalse)
        return false;
    for (const OptionDefault& option : kDefaults) {
        if (option.key == key)
            return option.on;
    }
    return false;
}

void ProgramOptions::setFlag(const QString& key, bool on)
{
    values_.insert(key, on ? kTrue : kFalse);
}

bool ProgramOptions::read()
{
    values_.clear();
    // Only a regular file of a sensible size is read: a FIFO or a device
    // planted under the name must not hang the start.
    const QFileInfo file(path_);
    if (!file.isFile() || file.size() > kLargestFile || !file.isReadable())
        return false;
    QSettings settings(path_, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return false;
    QMap<QString, QString> values;
    for (const QString& key : settings.allKeys()) {
        if (key.isEmpty())
            continue;
        const QVariant value = settings.value(key);
        if (value.canConvert<QString>())
            values.insert(key, value.toString());
    }
    values_ = values;
    return true;
}

bool ProgramOptions::write() const
{
    // Every option is a flag under a plain name: the text is written here,
    // whole, and the file renamed into place like the settings file.
    QByteArray text = QByteArrayLiteral("[General]\n");
    QMap<QString, bool> flags;
    for (const OptionDefault& option : kDefaults)
        flags.insert(option.key, flag(option.key));
    for (auto value = values_.cbegin(); value != values_.cend(); ++value) {
        if (isPlainKey(value.key()) && (value.value() == kTrue || value.value() == kFalse))
            flags.insert(value.key(), value.value() == kTrue);
    }
    for (auto option = flags.cbegin(); option != flags.cend(); ++option)
        text += option.key().toLatin1() + '=' + (option.value() ? "true" : "false") + '\n';

    SiblingTemporaryFile file(path_, 0600);
    return file.creationError() == 0 && file.writeAll(text.constData(), text.size()) == 0 && file.syncAndClose() == 0
           && file.replace(path_) == 0;
}

} // namespace corvantis
