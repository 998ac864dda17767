#pragma once

#include <QMap>
#include <QString>

namespace corvantis {

// The program's options beyond the window settings record, kept in
// "options.ini" (Qt's INI format) in the settings file's folder, so that the
// record itself stays as it is. Each option is a key with a true or false
// value and a default; a missing, unreadable or unparsable file, or a value
// that is neither "true" nor "false", means the default. Keys the program
// does not know are kept and written back, so that a newer program's
// options survive a run of this one.
class ProgramOptions {
public:
    // Players that play when a recording starts are paused, and played again
    // when the recorder is idle. Default: on.
    static inline const QString kPausePlayers = QStringLiteral("PausePlayers");
    // A say plays the utterance the desktop played before the recording,
    // then the take. Default: off, since it changes what a say plays.
    static inline const QString kHearOriginal = QStringLiteral("HearOriginal");
    // Players that play are paused at the end of each sentence heard from
    // the desktop. Default: off, since it listens to what the desktop plays.
    static inline const QString kPauseAtSentenceEnd = QStringLiteral("PauseAtSentenceEnd");

    explicit ProgramOptions(const QString& path) : path_(path) {}

    // "options.ini" in the folder of the settings file.
    static QString pathBeside(const QString& settingsFile);

    QString path() const { return path_; }

    bool flag(const QString& key) const;
    void setFlag(const QString& key, bool on);

    // Replaces the options with the file's; anything wrong with the file
    // leaves the defaults. Returns whether the file was read.
    bool read();
    // Writes every option to a new file beside the options file and renames
    // it into place; on failure the previous file stays as it was.
    bool write() const;

private:
    QString path_;
    QMap<QString, QString> values_; // as read or set, unknown keys included
};

} // namespace corvantis
