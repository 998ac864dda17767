#pragma once

#include <QByteArray>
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
    // A take starts when a sentence's end has stopped the players, and ends
    // when the learner has spoken and been quiet. Default: off, since it
    // records without a key.
    static inline const QString kHandsFree = QStringLiteral("HandsFree");

    // The language of the translation in force, as its file's name told it
    // when it was chosen (a BCP 47 name such as "de"; empty for none): the
    // language of Qt's own texts. Text, not a flag.
    static inline const QString kTranslationLanguage = QStringLiteral("TranslationLanguage");

    explicit ProgramOptions(const QString& path) : path_(path) {}

    // "options.ini" in the folder of the settings file.
    static QString pathBeside(const QString& settingsFile);

    QString path() const { return path_; }

    bool flag(const QString& key) const;
    void setFlag(const QString& key, bool on);
    // A text option: the value as read or set, empty when missing.
    QString text(const QString& key) const { return values_.value(key); }
    void setText(const QString& key, const QString& value) { values_.insert(key, value); }

    // Replaces the options with the file's; anything wrong with the file
    // leaves the defaults. Returns whether the file was read.
    bool read();
    // Writes the file as read with this program's options set to their
    // values (added to its [General] section where they are missing) to a
    // new file beside it and renames that into place; on failure the
    // previous file stays as it was.
    bool write() const;

private:
    QByteArray textWithOurOptions() const;

    QString path_;
    QMap<QString, QString> values_; // as read or set, unknown keys included
    QByteArray text_;               // the file as read, empty when none was
};

} // namespace corvantis
