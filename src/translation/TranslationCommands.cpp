#include "translation/TranslationCommands.h"

#include "command/Commands.h"
#include "common/FileLocations.h"
#include "platform/Shell.h"
#include "translation/FileBytes.h"
#include "translation/ProfileFile.h"
#include "translation/TextLines.h"
#include "translation/TranslationLanguage.h"
#include "translation/WindowTranslation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace corvantis {

namespace {

[[noreturn]] void fail(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

[[noreturn]] void failCannotCreate(const QString& path, const QString& reason)
{
    fail(QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason));
}

[[noreturn]] void failUnableToWrite(const QString& path)
{
    fail(QStringLiteral("Unable to write to %1").arg(path));
}

// One folder level; a failure shows later, when the file cannot be made.
void makeFolder(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        QDir().mkdir(folder);
}

} // namespace

TranslationCommands::Bound TranslationCommands::boundTo(const Commands& commands)
{
    return Bound{.makeEnglish = commands.makeEnglishTranslation,
                 .applyCurrent = commands.applyCurrentTranslation,
                 .translateInterface = commands.translateInterface,
                 .makeNew = commands.makeNewTranslation};
}

TranslationCommands::TranslationCommands(Bound commands, QWidget& window, const FileLocations& locations, Shell& shell,
                                         FileDialogs& dialogs, LanguageMemory memory)
    : applyCurrent_(commands.applyCurrent),
      window_(window),
      locations_(locations),
      shell_(shell),
      dialogs_(dialogs),
      memory_(std::move(memory))
{
    translationDialog_.nameFilters = {QStringLiteral("txt, ini (*.txt *.ini)"), QStringLiteral("* (*)")};
    translationDialog_.defaultSuffix = QStringLiteral("txt");

    commands.makeEnglish.setHandler([this] { writeEnglishTranslation(); });
    applyCurrent_.setHandler([this] { applyCurrentTranslation(); });
    commands.translateInterface.setHandler([this] { chooseTranslation(); });
    commands.makeNew.setHandler([this] { writeNewTranslation(); });
}

QString TranslationCommands::translationNewFile() const
{
    return locations_.translationsFolder + QStringLiteral("TranslationNew.txt");
}

void TranslationCommands::exportTo(const QString& target)
{
    makeFolder(locations_.dataFolder);
    makeFolder(locations_.translationsFolder);

    // The file is not emptied first: entries that this walk does not write
    // stay as they are.
    ProfileFile file;
    const QFileInfo existing(target);
    const bool existed = existing.exists() || existing.isSymLink();
    if (existed) {
        // As for a document the user wants written: make it readable and
        // writable for its owner. A failure shows when it is read.
        if (existing.isFile() && !existing.isSymLink())
            QFile::setPermissions(target, existing.permissions() | QFile::ReadOwner | QFile::WriteOwner);
        std::optional<ProfileFile> held = ProfileFile::read(target);
        if (!held && existing.isFile() && existing.size() > FileBytes::kReadLimit)
            fail(QStringLiteral("\"%1\" is larger than 1 MiB, the most a translation file may hold. "
                                "Move it away or make it smaller, then try again.")
                     .arg(target));
        if (!held)
            failUnableToWrite(target);
        file = std::move(*held);
    }

    if (!WindowTranslation::exportTexts(window_, file))
        failUnableToWrite(target);

    const FileBytes::WriteResult written = file.save(target);
    if (written.failure == FileBytes::Failure::Create && !existed)
        failCannotCreate(target, written.reason);
    if (!written.ok())
        failUnableToWrite(target);
}

void TranslationCommands::writeEnglishTranslation()
{
    exportTo(locations_.englishTranslationFile);
}

void TranslationCommands::writeNewTranslation()
{
    const QString target = translationNewFile();
    exportTo(target);
    shell_.openDocument(target);
}

void TranslationCommands::applyCurrentTranslation()
{
    const QString current = locations_.currentTranslationFile;
    if (!QFileInfo::exists(current))
        return;
    // A file that cannot be read holds no values, as a missing one: nothing
    // is changed and nothing is reported.
    const std::optional<ProfileFile> file = ProfileFile::read(current);
    if (!file)
        return;
    WindowTranslation::applyTexts(window_, *file);
    QString language = languageNamedIn(*file);
    if (language.isEmpty())
        language = memory_.recall ? memory_.recall() : languageThisRun_;
    qtTranslations_.use(language);
}

void TranslationCommands::chooseTranslation()
{
    const QString folder = locations_.translationsFolder;
    if (QFileInfo(folder).isDir()) {
        translationDialog_.fileName.clear();
        // Only the dialog opens there: the process's current directory is
        // where quick saves go without a remembered folder, and only the
        // save dialogs choose it.
        translationDialog_.folder = folder;
    }
    const std::optional<QString> chosen = dialogs_.chooseFileToOpen(translationDialog_);
    if (!chosen)
        return;
    translationDialog_.fileName = *chosen;

    const TextLines::LoadResult loaded = TextLines::load(*chosen);
    if (!loaded.ok)
        fail(QStringLiteral("Cannot open file \"%1\". %2").arg(*chosen, loaded.reason));

    // This command creates no folder: without TranslationsFolder the copy
    // cannot be made, and the translation in force stays.
    const QString current = locations_.currentTranslationFile;
    const FileBytes::WriteResult written = FileBytes::replace(current, TextLines::toBytes(loaded.lines));
    if (!written.ok())
        failCannotCreate(current, written.reason);

    // "Current.txt" has no name to tell its language by: the chosen file's
    // is kept (or none, so that a file of no known language gets Qt's
    // English, not the language of the translation before).
    QString language = languageNamedIn(ProfileFile::fromBytes(TextLines::toBytes(loaded.lines)));
    if (language.isEmpty())
        language = languageOfFileName(*chosen);
    languageThisRun_ = language;
    if (memory_.remember)
        memory_.remember(language);

    applyCurrent_.execute();
}

} // namespace corvantis
