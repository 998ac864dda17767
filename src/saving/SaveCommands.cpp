#include "saving/SaveCommands.h"

#include "dialogs/FileDialogs.h"
#include "dialogs/ReplaceConfirmation.h"
#include "platform/SiblingTemporaryFile.h"
#include "saving/FileCopy.h"
#include "saving/FileError.h"
#include "saving/NumberedNames.h"
#include "saving/WavExtension.h"
#include "settings/WindowSettings.h"

#include "command/Command.h"
#include "command/ErrorReporter.h"
#include "platform/Shell.h"
#include "recorder/ActivityDisplay.h"
#include "recorder/RecordingTemplate.h"
#include "sound/contract/SoundDevice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace corvantis {

namespace {

// The current directory, the base of numbered names.
const QString kCurrentDirectory = QStringLiteral(".");

bool entryExists(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

// Longer scratch recordings hold sound: only shorter ones are looked into.
constexpr qint64 kLongestEmptyRecording = 4096;

// Whether the scratch recording holds no take at all: the template written
// before each recording, or a recording without a single sample (stopped
// before any sound came). Anything else, readable or not, is copied as it is.
bool holdsNoTake(const SaveCommandsContext& context)
{
    const QString& path = context.scratchRecording;
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kLongestEmptyRecording)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.read(kLongestEmptyRecording + 1);
    if (bytes == recordingTemplate())
        return true;
    try {
        return context.recordingLength(bytes, path) == 0;
    } catch (const std::exception&) {
        return false;
    }
}

// A save with no take refuses, in words, rather than write an empty file.
void requireTake(const SaveCommandsContext& context)
{
    if (holdsNoTake(context))
        throw FileError(QStringLiteral("There is nothing to save: the recording holds no sound."));
}

} // namespace

SaveCommands::SaveCommands(SaveCommandsContext context)
    : context_(std::move(context)),
      quickSaveCommand_(context_.quickSave),
      stopCommand_(context_.stop)
{
    quickSaveCommand_.setHandler([this] { quickSave(); });
    context_.saveAs.setHandler([this] { saveAs(); });
}

void SaveCommands::stopRunningRecording()
{
    if (context_.device.mode() == PlayerMode::Recording)
        stopCommand_.execute();
}

QString SaveCommands::enterRememberedFolder()
{
    const QString folder = context_.settings.lastSaveFolder();
    // A zero code unit inside the field would cut the path short on its way
    // to the system and name some other folder: such a field names none.
    if (folder.isEmpty() || folder.contains(QChar(u'\0')) || !QFileInfo(folder).isDir())
        return {};
    if (::chdir(QFile::encodeName(folder).constData()) != 0)
        throw FileError::about("Cannot enter folder", folder, systemReason(errno));
    return folder;
}

void SaveCommands::bringDeviceToRest()
{
    // A take that cannot reach the scratch recording stops the save here,
    // before an older file is copied in its name.
    stopSaveAndClose(context_.device);
    context_.display.setActivity(Activity::Idle);
    if (context_.focusRecordButton)
        context_.focusRecordButton();
}

QString SaveCommands::saveToNextNumberedName()
{
    stopRunningRecording();
    enterRememberedFolder();
    const std::uint64_t chosen = nextFreeNumber(kCurrentDirectory);
    bringDeviceToRest();
    requireTake(context_);
    // A numbered name ends in ".wav" already. Should a file take the chosen
    // name meanwhile, the copy takes the next free number instead.
    return CopyFileKeepingDateToNumberedName(context_.scratchRecording, kCurrentDirectory, chosen);
}

void SaveCommands::quickSave()
{
    saveToNextNumberedName();
}

void SaveCommands::onQuickSaveButtonPressed(Qt::MouseButton button)
{
    // A disabled button has no mouse events.
    if (button != Qt::RightButton || !quickSaveCommand_.isEnabled())
        return;
    runReportingErrors(context_.reporter, [this] {
        const QString saved = QFileInfo(saveToNextNumberedName()).absoluteFilePath();
        // The file is saved whether or not a player opens it.
        ignoringErrors([this, &saved] { context_.shell.openDocument(saved); });
    });
}

void SaveCommands::saveAs()
{
    stopRunningRecording();
    QString folder = enterRememberedFolder();
    if (folder.isEmpty())
        folder = QDir::currentPath();

    FileDialogRequest request;
    request.nameFilters = {QStringLiteral("Wav Mp3 (*.wav *.mp3)"), QStringLiteral("* (*)")};
    request.defaultSuffix = QStringLiteral("wav");
    request.folder = folder;
    // Proposed for the folder the dialog opens in only.
    request.fileName = NextNumberedName(kCurrentDirectory);
    const std::optional<QString> chosen = context_.dialogs.chooseFileToSave(request);
    if (!chosen)
        return;

    bringDeviceToRest();
    requireTake(context_);
    const QString target = withWavExtension(*chosen);
    // The dialog asked about the name chosen in it; the longer name is asked
    // about here.
    if (target != *chosen && entryExists(target) && !context_.confirmation.confirmReplace(target))
        return;
    CopyFileKeepingDate(context_.scratchRecording, target);

    // A folder longer than the settings field keeps the previous one.
    context_.settings.setLastSaveFolder(chosen->left(chosen->lastIndexOf(QLatin1Char('/')) + 1));
}

} // namespace corvantis
