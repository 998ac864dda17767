#include "settings/ProgramOptions.h"

#include "platform/SiblingTemporaryFile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSettings>

#include <algorithm>
#include <optional>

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
    {ProgramOptions::kHandsFree, false},
};

// More than any options file this program writes: a larger file is not ours.
constexpr qint64 kLargestFile = 64 * 1024;

const QString kTrue = QStringLiteral("true");
const QString kFalse = QStringLiteral("false");

const QByteArray kGeneralSection = QByteArrayLiteral("General");

// Options whose value is a word, not a flag (a language name).
const QString* const kTextOptions[] = {&ProgramOptions::kTranslationLanguage};

bool isTextOption(const QByteArray& key)
{
    for (const QString* option : kTextOptions) {
        if (option->toLatin1() == key)
            return true;
    }
    return false;
}

bool isOurKey(const QByteArray& key)
{
    for (const OptionDefault& option : kDefaults) {
        if (option.key.toLatin1() == key)
            return true;
    }
    return isTextOption(key);
}

// A value that the INI format keeps as it is: ASCII letters, digits, '_'
// and '-'.
bool isPlainWord(const QString& value)
{
    for (const QChar c : value) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_') && c != QLatin1Char('-'))
            return false;
    }
    return !value.isEmpty();
}

// One line of the file, its end ("\n", "\r\n" or none) apart.
struct Line {
    QByteArray text;
    QByteArray end;
};

QList<Line> linesOf(const QByteArray& text)
{
    QList<Line> lines;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype next = text.indexOf('\n', at);
        Line line;
        if (next < 0) {
            line.text = text.mid(at);
            next = text.size();
        } else {
            line.text = text.mid(at, next - at);
            line.end = "\n";
            ++next;
        }
        if (line.text.endsWith('\r')) {
            line.text.chop(1);
            line.end.prepend('\r');
        }
        lines.append(line);
        at = next;
    }
    return lines;
}

// The section a line opens ("[Name]"), if it opens one.
std::optional<QByteArray> sectionOpened(const QByteArray& line)
{
    const QByteArray trimmed = line.trimmed();
    if (trimmed.size() < 2 || !trimmed.startsWith('[') || !trimmed.endsWith(']'))
        return std::nullopt;
    return trimmed.mid(1, trimmed.size() - 2).trimmed();
}

// The key of a "Key=value" line; empty for comments and anything else.
QByteArray keyOf(const QByteArray& line)
{
    const QByteArray trimmed = line.trimmed();
    if (trimmed.startsWith(';') || trimmed.startsWith('#'))
        return {};
    const qsizetype equals = trimmed.indexOf('=');
    return equals > 0 ? trimmed.left(equals).trimmed() : QByteArray();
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
    QFile bytes(path_);
    if (!bytes.open(QIODevice::ReadOnly))
        return false;
    QByteArray text = bytes.read(kLargestFile + 1);
    if (text.size() > kLargestFile)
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
    text_ = text;
    return true;
}

QByteArray ProgramOptions::textWithOurOptions() const
{
    const QList<Line> lines = linesOf(text_);
    // Lines end as the file's first line does; a new file's in "\n".
    const QByteArray newLine = !lines.isEmpty() && lines.front().end == "\r\n" ? QByteArray("\r\n") : "\n";
    const auto optionLine = [this](const QByteArray& key) {
        const QString name = QString::fromLatin1(key);
        if (isTextOption(key)) {
            // A word that the INI format would quote or escape is not ours:
            // it is written as nothing, which reads back as no language.
            const QString word = values_.value(name);
            return key + '=' + (isPlainWord(word) ? word.toLatin1() : QByteArray());
        }
        return key + '=' + (flag(name) ? "true" : "false");
    };

    QList<Line> out;
    QMap<QByteArray, bool> written;
    // Where the options still missing go: after the last key line of the
    // [General] section (which the lines before any section belong to too).
    qsizetype generalEnd = -1;
    QByteArray section = kGeneralSection;
    for (const Line& line : lines) {
        if (const auto opened = sectionOpened(line.text)) {
            section = *opened;
            if (section == kGeneralSection && generalEnd < 0)
                generalEnd = out.size() + 1;
            out.append(line);
            continue;
        }
        const QByteArray key = section == kGeneralSection ? keyOf(line.text) : QByteArray();
        if (!key.isEmpty())
            generalEnd = out.size() + 1;
        if (!key.isEmpty() && isOurKey(key)) {
            out.append({optionLine(key), line.end});
            written.insert(key, true);
        } else {
            out.append(line);
        }
    }

    QList<Line> missing;
    for (const OptionDefault& option : kDefaults) {
        const QByteArray key = option.key.toLatin1();
        if (!written.contains(key))
            missing.append({optionLine(key), newLine});
    }
    // A text option is added only once it has a value.
    for (const QString* option : kTextOptions) {
        const QByteArray key = option->toLatin1();
        if (!written.contains(key) && values_.contains(*option))
            missing.append({optionLine(key), newLine});
    }
    std::sort(missing.begin(), missing.end(), [](const Line& a, const Line& b) { return a.text < b.text; });
    if (!missing.isEmpty() && generalEnd < 0) {
        missing.prepend({QByteArrayLiteral("[General]"), newLine});
        generalEnd = 0;
    }
    // The line before the new ones may have had no end (the file's last).
    if (!missing.isEmpty() && generalEnd > 0 && out[generalEnd - 1].end.isEmpty())
        out[generalEnd - 1].end = newLine;
    for (qsizetype i = 0; i < missing.size(); ++i)
        out.insert(generalEnd + i, missing[i]);

    QByteArray text;
    for (const Line& line : out)
        text += line.text + line.end;
    return text;
}

bool ProgramOptions::write() const
{
    // Written whole to a new file and renamed into place like the settings
    // file.
    const QByteArray text = textWithOurOptions();
    SiblingTemporaryFile file(path_, 0600);
    return file.creationError() == 0 && file.writeAll(text.constData(), text.size()) == 0 && file.syncAndClose() == 0
           && file.replace(path_) == 0;
}

} // namespace corvantis
