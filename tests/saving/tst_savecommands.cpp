// The three save operations as the window runs them: quick save, save and
// open, and "Save..." with its dialog, on a scripted sound device and
// dialog, copying a scratch recording that the test writes.

#include "dialogs/FileDialogs.h"
#include "dialogs/ReplaceConfirmation.h"
#include "recorder/RecordingTemplate.h"
#include "saving/SaveCommands.h"
#include "settings/WindowSettings.h"
#include "sound/wav/WavFileReader.h"
#include "ui/ColourPanel.h"
#include "ui/WidgetRecorderView.h"

#include "FakeSoundDevice.h"
#include "FileSizeLimit.h"
#include "TestDoubles.h"
#include "TestFiles.h"
#include "command/CommandTable.h"
#include "command/ErrorReporter.h"
#include "recorder/Activity.h"
#include "recorder/ActivityDisplay.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>
#include <optional>

using namespace corvantis;
using corvantis::test::FakeSoundDevice;
using corvantis::test::readFile;
using corvantis::test::RecordingErrorReporter;
using corvantis::test::RecordingShell;
using corvantis::test::ScopedFileSizeLimit;
using corvantis::test::ScriptedFileDialogs;
using corvantis::test::ScriptedReplaceConfirmation;
using corvantis::test::writeFile;

namespace {

// What the learner does to save: a click on the save button (Save0), the
// "save as" command (Save1), a right or a middle press on the save button.
enum class SaveAction { QuickSave, SaveAs, RightPress, MiddlePress };
using SaveActions = QList<SaveAction>;

// Every file below root, as "folder/name", hidden ones included.
QStringList filesBelow(const QString& root)
{
    // Only one level is walked: files lying directly in root, or in folders two or more levels
    // down, are not listed, so a write deep inside the long folder used by saveAs would not show
    // here.
    QStringList files;
    const QDir base(root);
    const QStringList folders = base.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& folder : folders) {
        // Hidden and System make dot-files and special entries count too, so a stray leftover next
        // to a take cannot slip past the before/after comparisons.
        const QStringList names = QDir(base.filePath(folder)).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& name : names)
            files << folder + QLatin1Char('/') + name;
    }
    // Sorted so that comparisons do not depend on the order the file system returns entries in;
    // quickSave sorts its expected list the same way.
    files.sort();
    return files;
}

// The window's save side on fakes: the folders "start" (the current
// directory at first), "rec" and "other", the scratch recording in
// "scratch", and a `Stop1` that stands for the controller's: it ends the
// recording, whose tail then reaches the scratch file.
struct Rig {
    QTemporaryDir root;
    CommandTable commands;
    // Members are initialised in declaration order, so commands already exists when these three
    // references are taken from it, and view exists before display is built on it.
    Command& stop = *commands.add(QStringLiteral("Stop1"));
    Command& quickSave = *commands.add(QStringLiteral("Save0"));
    Command& saveAs = *commands.add(QStringLiteral("Save1"));
    FakeSoundDevice device;
    ColourPanel mainPanel;
    ColourPanel pausePanel;
    QWidget recordButton;
    QWidget sayButton;
    WidgetRecorderView view{{&mainPanel, &pausePanel, &recordButton, &sayButton}};
    ActivityDisplay display{view};
    WindowSettings settings;
    RecordingErrorReporter reporter;
    RecordingShell shell;
    ScriptedFileDialogs dialogs;
    ScriptedReplaceConfirmation confirmation;
    // Incremented by the Stop1 handler and by the focusRecordButton callback, so the tests can
    // count how often SaveCommands ran each of them.
    int stopRuns = 0;
    int focusGiven = 0;
    // Declared last, so it is built after, and destroyed before, every object its context is
    // given.
    std::unique_ptr<SaveCommands> saves;

    // Joins a relative name such as "rec/001.wav" onto the temporary root.
    QString path(const QString& relative) const { return root.filePath(relative); }
    // The same path is both the device's file and the context's scratchRecording, so what Stop1
    // appends is what gets copied.
    QString scratch() const { return path(QStringLiteral("scratch/CorvantisTemp.wav")); }

    // Files from earlier, each holding "earlier", at these places below the
    // root; false when the root or one of them cannot be written.
    bool placeEarlierFiles(const QStringList& files) const
    {
        // An invalid root means the temporary folder could not be made; errors checks the same
        // condition before it starts.
        if (!root.isValid())
            return false;
        for (const QString& file : files) {
            // mkpath also succeeds when the folder already exists, so "rec/001.wav" works even
            // though the constructor has made "rec".
            if (!QDir().mkpath(QFileInfo(path(file)).path()) || !writeFile(path(file), "earlier"))
                return false;
        }
        return true;
    }

    Rig(bool recording, const QString& remembered)
    {
        // The results are not checked; placeEarlierFiles and the QVERIFY on the scratch write
        // below catch a root that cannot be written.
        for (const char* folder : {"start", "rec", "other", "scratch"})
            QDir(root.path()).mkdir(QString::fromLatin1(folder));
        // "recording" is the content every saved file is later compared against, with " until
        // stopped" added when a recording was running.
        QVERIFY(writeFile(scratch(), "recording"));
        // With no remembered folder, quick save is expected to write into the current directory,
        // which is why rows without one expect "start/001.wav"; cleanup puts the directory back.
        QDir::setCurrent(path(QStringLiteral("start")));

        stop.setHandler([this] {
            ++stopRuns;
            display.setActivity(Activity::Idle);
            // Read before device.stop(), because the append below has to depend on the mode as it
            // was when Stop1 began.
            const bool wasRecording = device.mode() == PlayerMode::Recording;
            ignoringErrors([this] { device.stop(); });
            ignoringErrors([this] { device.save(); });
            ignoringErrors([this] { device.close(); });
            // Only a running recording gets the tail, which is how the rows tell "recording until
            // stopped" (Stop1 ran on a recording) from "recording".
            if (wasRecording) {
                QFile file(scratch());
                if (file.open(QIODevice::Append))
                    file.write(" until stopped");
            }
        });
        // The file name is set before open() so that the device records into the scratch file.
        device.setFileName(scratch());
        if (recording) {
            device.open();
            device.record();
            display.setActivity(Activity::Recording);
        } else {
            // Starting from Saying rather than Idle lets quickSave see the display reach Idle even
            // in rows where Stop1 never runs.
            display.setActivity(Activity::Saying);
        }
        // An empty name leaves the setting untouched; otherwise it is stored with a trailing
        // slash, e.g. "rec" becomes "<root>/rec/", the form saveAs expects back.
        if (!remembered.isEmpty())
            settings.setLastSaveFolder(path(remembered) + QLatin1Char('/'));

        // Built only after the stop handler, the device and the display are set up, so
        // SaveCommands starts from the state each row asks for.
        saves = std::make_unique<SaveCommands>(SaveCommandsContext{.quickSave = quickSave,
                                                                   .saveAs = saveAs,
                                                                   .stop = stop,
                                                                   .device = device,
                                                                   .display = display,
                                                                   .focusRecordButton = [this] { ++focusGiven; },
                                                                   .settings = settings,
                                                                   .reporter = reporter,
                                                                   .shell = shell,
                                                                   .dialogs = dialogs,
                                                                   .confirmation = confirmation,
                                                                   .recordingLength = &WavFileReader::lengthOf,
                                                                   .scratchRecording = scratch()});
    }

    void run(SaveAction action)
    {
        // The two commands run through the command table inside runReportingErrors, so anything
        // they throw lands in reporter.errors; the presses call SaveCommands directly with a mouse
        // button, and errors still expects a right press's failure in reporter.errors.
        switch (action) {
        case SaveAction::QuickSave:
            runReportingErrors(reporter, [this] { quickSave.execute(); });
            break;
        case SaveAction::SaveAs:
            runReportingErrors(reporter, [this] { saveAs.execute(); });
            break;
        case SaveAction::RightPress:
            saves->onQuickSaveButtonPressed(Qt::RightButton);
            break;
        case SaveAction::MiddlePress:
            saves->onQuickSaveButtonPressed(Qt::MiddleButton);
            break;
        }
    }
};

// Turns relative names into absolute ones under root, e.g. "start/001.wav" into
// "<root>/start/001.wav"; the list is taken by value and returned changed.
QStringList prefixed(const QString& root, QStringList paths)
{
    for (QString& path : paths)
        path = root + QLatin1Char('/') + path;
    return paths;
}

} // namespace

class SaveCommandsTest : public QObject {
    Q_OBJECT
private slots:
    // Rig changes the current directory, so it is noted once here and restored after every row,
    // giving each row and slot the same starting point.
    void initTestCase() { startDirectory_ = QDir::currentPath(); }
    void cleanup() { QDir::setCurrent(startDirectory_); }

    void quickSave_data();
    void quickSave();
    void saveAs_data();
    void saveAs();
    void errors_data();
    void errors();

private:
    QString startDirectory_;
};

void SaveCommandsTest::quickSave_data()
{
    QTest::addColumn<SaveActions>("actions");
    QTest::addColumn<bool>("recording");
    QTest::addColumn<QString>("remembered");  // a folder below the root, empty for none
    QTest::addColumn<QStringList>("present"); // files there before
    QTest::addColumn<QStringList>("written"); // new files
    QTest::addColumn<QByteArray>("content");  // of each new file
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QString>("currentFolder"); // afterwards

    const QStringList none;
    // No folder is remembered, so the take goes to the current directory, "start", as the first
    // number.
    QTest::newRow("left click, empty folder")
        << SaveActions{SaveAction::QuickSave} << false << QString() << none
        << QStringList{QStringLiteral("start/001.wav")} << QByteArray("recording") << none << QStringLiteral("start");
    // Stop1 runs before the copy, so the saved file already holds the tail it appended.
    QTest::newRow("left click while recording")
        << SaveActions{SaveAction::QuickSave} << true << QString() << none
        << QStringList{QStringLiteral("start/001.wav")} << QByteArray("recording until stopped") << none
        << QStringLiteral("start");
    // A right press saves like a click and then hands the new file to the shell to open.
    QTest::newRow("right press while recording saves and opens")
        << SaveActions{SaveAction::RightPress} << true << QString() << none
        << QStringList{QStringLiteral("start/001.wav")} << QByteArray("recording until stopped")
        << QStringList{QStringLiteral("start/001.wav")} << QStringLiteral("start");
    // No file, no open and no stop: the recording is expected to keep running.
    QTest::newRow("middle press does nothing") << SaveActions{SaveAction::MiddlePress} << true << QString() << none
                                               << none << QByteArray() << none << QStringLiteral("start");
    // With 001 and 003 present, the first unused number, 002, is taken rather than 004.
    QTest::newRow("into the remembered folder, first gap")
        << SaveActions{SaveAction::QuickSave} << false << QStringLiteral("rec")
        << QStringList{QStringLiteral("rec/001.wav"), QStringLiteral("rec/003.wav")}
        << QStringList{QStringLiteral("rec/002.wav")} << QByteArray("recording") << none << QStringLiteral("rec");
    // A remembered folder that does not exist falls back to the current directory.
    QTest::newRow("remembered folder gone")
        << SaveActions{SaveAction::QuickSave} << false << QStringLiteral("gone") << none
        << QStringList{QStringLiteral("start/001.wav")} << QByteArray("recording") << none << QStringLiteral("start");
    // The same recording saved twice gives two files, 001 and 002; only the second action, the
    // right press, opens its file.
    QTest::newRow("twice without a new recording")
        << SaveActions{SaveAction::QuickSave, SaveAction::RightPress} << false << QString() << none
        << QStringList{QStringLiteral("start/001.wav"), QStringLiteral("start/002.wav")} << QByteArray("recording")
        << QStringList{QStringLiteral("start/002.wav")} << QStringLiteral("start");
}

void SaveCommandsTest::quickSave()
{
    QFETCH(SaveActions, actions);
    QFETCH(bool, recording);
    QFETCH(QString, remembered);
    QFETCH(QStringList, present);
    QFETCH(QStringList, written);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, opened);
    QFETCH(QString, currentFolder);

    Rig rig(recording, remembered);
    QVERIFY(rig.placeEarlierFiles(present));
    // Captured to show that quick save never changes the remembered folder, whatever the row.
    const QString rememberedBefore = rig.settings.lastSaveFolder();
    // Taken after the earlier files are placed, so the expected tree is exactly this plus the new
    // files.
    const QStringList before = filesBelow(rig.root.path());

    for (const SaveAction action : actions)
        rig.run(action);

    QCOMPARE(rig.reporter.errors, QStringList());
    // Any extra file, e.g. a leftover temporary, makes this differ from before plus written.
    QCOMPARE(filesBelow(rig.root.path()), [&] {
        QStringList all = before + written;
        all.sort();
        return all;
    }());
    for (const QString& file : written)
        QCOMPARE(readFile(rig.path(file)), content);
    for (const QString& file : present)
        QCOMPARE(readFile(rig.path(file)), QByteArray("earlier"));
    QCOMPARE(rig.shell.documents, prefixed(rig.root.path(), opened));
    // In the "rec" row the expected current folder is "rec": saving into the remembered folder is
    // expected to leave the current directory there.
    QCOMPARE(QDir::currentPath(), rig.path(currentFolder));
    QCOMPARE(rig.settings.lastSaveFolder(), rememberedBefore);

    // Only the middle press writes nothing.
    if (written.isEmpty()) {
        // Nothing ran: the recording goes on.
        QCOMPARE(rig.stopRuns, 0);
        QCOMPARE(rig.device.mode(), PlayerMode::Recording);
        QCOMPARE(rig.display.activity(), Activity::Recording);
        return;
    }
    // Stop1 runs only when a recording was running; in the "twice" row it never runs.
    QCOMPARE(rig.stopRuns, recording ? 1 : 0);
    QVERIFY(!rig.device.isOpen());
    QCOMPARE(rig.display.activity(), Activity::Idle);
    // Each save action is expected to give focus to the record button once.
    QCOMPARE(rig.focusGiven, int(actions.size()));
}

void SaveCommandsTest::saveAs_data()
{
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QStringList>("present");           // with content "earlier"
    QTest::addColumn<std::optional<QString>>("chosen"); // in the dialog; nullopt: cancelled
    QTest::addColumn<bool>("replaceAnswer");
    QTest::addColumn<QString>("dialogFolder");
    QTest::addColumn<QString>("proposedName");
    QTest::addColumn<QString>("written"); // empty: nothing written
    QTest::addColumn<QStringList>("askedToReplace");
    QTest::addColumn<QString>("rememberedAfter");

    const QStringList none;
    const QString rec = QStringLiteral("rec");
    const QString start = QStringLiteral("start");
    // An empty optional leaves the dialog without a scripted answer, which stands for the learner
    // cancelling.
    const std::optional<QString> cancelled;
    // Four nested folders of 120 characters each below "other", 489 characters in all before
    // "/take.wav".
    const QString longFolder = QStringLiteral("other/") + QString(120, u'd') + QLatin1Char('/') + QString(120, u'e')
                               + QLatin1Char('/') + QString(120, u'f') + QLatin1Char('/') + QString(120, u'g');

    // The dialog opens in the remembered folder and proposes the next numbered name there, 002
    // because 001 exists.
    QTest::newRow("into the remembered folder")
        << rec << QStringList{QStringLiteral("rec/001.wav")} << std::optional<QString>(QStringLiteral("rec/take.wav"))
        << false << rec << QStringLiteral("002.wav") << QStringLiteral("rec/take.wav") << none << rec;
    // With nothing remembered the dialog opens in the current directory, and the folder actually
    // chosen becomes the remembered one.
    QTest::newRow("the chosen folder is remembered")
        << QString() << QStringList{QStringLiteral("start/001.wav")}
        << std::optional<QString>(QStringLiteral("other/take.wav")) << false << start << QStringLiteral("002.wav")
        << QStringLiteral("other/take.wav") << none << QStringLiteral("other");
    // Choosing an existing name exactly replaces it without a call to the confirmation.
    QTest::newRow("an earlier file of the chosen name is replaced")
        << rec << QStringList{QStringLiteral("other/take.wav")}
        << std::optional<QString>(QStringLiteral("other/take.wav")) << false << rec << QStringLiteral("001.wav")
        << QStringLiteral("other/take.wav") << none << QStringLiteral("other");
    // The stored name differs from the chosen one, so the dialog's own overwrite check never saw
    // it.
    QTest::newRow("mp3 gets .wav") << rec << none << std::optional<QString>(QStringLiteral("other/take.mp3")) << false
                                   << rec << QStringLiteral("001.wav") << QStringLiteral("other/take.mp3.wav") << none
                                   << QStringLiteral("other");
    QTest::newRow("upper-case WAV stays")
        << rec << none << std::optional<QString>(QStringLiteral("other/take.WAV")) << false << rec
        << QStringLiteral("001.wav") << QStringLiteral("other/take.WAV") << none << QStringLiteral("other");
    QTest::newRow("cancelled") << rec << none << cancelled << false << rec << QStringLiteral("001.wav") << QString()
                               << none << rec;
    // The completed name exists, so confirmation is asked about it; answering false writes nothing
    // and keeps the remembered folder.
    QTest::newRow("longer name exists, not replaced")
        << rec << QStringList{QStringLiteral("other/take.mp3.wav")}
        << std::optional<QString>(QStringLiteral("other/take.mp3")) << false << rec << QStringLiteral("001.wav")
        << QString() << QStringList{QStringLiteral("other/take.mp3.wav")} << rec;
    QTest::newRow("longer name exists, replaced")
        << rec << QStringList{QStringLiteral("other/take.mp3.wav")}
        << std::optional<QString>(QStringLiteral("other/take.mp3")) << true << rec << QStringLiteral("001.wav")
        << QStringLiteral("other/take.mp3.wav") << QStringList{QStringLiteral("other/take.mp3.wav")}
        << QStringLiteral("other");
    // The file is still written, but the remembered folder is expected to stay "rec".
    QTest::newRow("a folder too long to remember")
        << rec << none << std::optional<QString>(longFolder + QStringLiteral("/take.wav")) << false << rec
        << QStringLiteral("001.wav") << longFolder + QStringLiteral("/take.wav") << none << rec;
}

void SaveCommandsTest::saveAs()
{
    QFETCH(QString, remembered);
    QFETCH(QStringList, present);
    QFETCH(std::optional<QString>, chosen);
    QFETCH(bool, replaceAnswer);
    QFETCH(QString, dialogFolder);
    QFETCH(QString, proposedName);
    QFETCH(QString, written);
    QFETCH(QStringList, askedToReplace);
    QFETCH(QString, rememberedAfter);

    // A recording runs when "Save..." is chosen.
    Rig rig(true, remembered);
    QVERIFY(rig.placeEarlierFiles(present));
    if (chosen) {
        // The chosen folder must exist for the copy, including the long nested one; "gone" is only
        // made in errors.
        QVERIFY(QDir().mkpath(QFileInfo(rig.path(*chosen)).path()));
        rig.dialogs.saveAnswer = rig.path(*chosen);
    }
    // Consulted only in rows where the completed name already exists.
    rig.confirmation.answer = replaceAnswer;
    const QStringList before = filesBelow(rig.root.path());

    rig.run(SaveAction::SaveAs);

    QCOMPARE(rig.reporter.errors, QStringList());
    // The recording was ended before the dialog, also when it is cancelled.
    QCOMPARE(rig.stopRuns, 1);
    QVERIFY(!rig.device.isOpen());
    QCOMPARE(rig.display.activity(), Activity::Idle);

    QCOMPARE(rig.dialogs.requests.size(), qsizetype(1));
    const FileDialogRequest& request = rig.dialogs.requests.front();
    // With a remembered folder the request keeps its trailing slash as stored; without one it is
    // the bare current directory.
    QCOMPARE(request.folder, rig.path(dialogFolder) + (remembered.isEmpty() ? QString() : QStringLiteral("/")));
    QCOMPARE(request.fileName, proposedName);
    QCOMPARE(request.nameFilters, (QStringList{QStringLiteral("Wav Mp3 (*.wav *.mp3)"), QStringLiteral("* (*)")}));
    QCOMPARE(request.defaultSuffix, QStringLiteral("wav"));
    QCOMPARE(request.title, QString());

    QCOMPARE(rig.confirmation.asked, prefixed(rig.root.path(), askedToReplace));
    // A cancelled or declined save leaves the whole tree as it was.
    if (written.isEmpty()) {
        QCOMPARE(filesBelow(rig.root.path()), before);
    } else {
        QCOMPARE(readFile(rig.path(written)), QByteArray("recording until stopped"));
        // Only the written file may change; a replaced earlier file is skipped because it now
        // holds the recording.
        for (const QString& file : present) {
            if (file != written)
                QCOMPARE(readFile(rig.path(file)), QByteArray("earlier"));
        }
    }
    // Stored with a trailing slash; in the "chosen folder" row nothing was remembered before and
    // "<root>/other/" is expected after.
    QCOMPARE(rig.settings.lastSaveFolder(), rig.path(rememberedAfter) + QLatin1Char('/'));
}

void SaveCommandsTest::errors_data()
{
    QTest::addColumn<SaveAction>("action");
    QTest::addColumn<bool>("scratchMissing");
    QTest::addColumn<QByteArray>("scratchContent"); // when set, what the scratch recording holds
    QTest::addColumn<QString>("chosen");            // in the save dialog
    QTest::addColumn<bool>("limitFileSize");        // no file may grow past 4 bytes
    QTest::addColumn<QString>("error");             // <root> for the test's folder

    // "<root>" is replaced by the temporary folder's path in errors.
    const QString noScratch =
        QStringLiteral("Cannot open file \"<root>/scratch/CorvantisTemp.wav\". No such file or directory");
    QTest::newRow("quick save, scratch recording missing")
        << SaveAction::QuickSave << true << QByteArray() << QString() << false << noScratch;
    QTest::newRow("save and open, scratch recording missing")
        << SaveAction::RightPress << true << QByteArray() << QString() << false << noScratch;
    QTest::newRow("save as, scratch recording missing")
        << SaveAction::SaveAs << true << QByteArray() << QStringLiteral("other/take.wav") << false << noScratch;
    QTest::newRow("save as into a folder that is gone")
        << SaveAction::SaveAs << false << QByteArray() << QStringLiteral("gone/take.wav") << false
        << QStringLiteral("Cannot create file \"<root>/gone/take.wav\". No such file or directory");
    // The scratch file holds 9 bytes, more than the 4-byte limit, so writing the copy into
    // "rec/001.wav" fails partway.
    QTest::newRow("quick save, copy fails midway")
        << SaveAction::RightPress << false << QByteArray() << QString() << true
        << QStringLiteral("Cannot write file \"<root>/rec/001.wav\". File too large");

    // No take: a recording stopped before any sound came (a WAV file of no
    // sample), or the template that each recording starts from. Saved, it
    // would be an empty file without a word.
    const QString noTake = QStringLiteral("There is nothing to save: the recording holds no sound.");
    const QByteArray noSample = QByteArray::fromHex("524946462400000057415645666d74201000000001000100"
                                                    "44ac000088580100020010006461746100000000");
    QTest::newRow("quick save, no sample")
        << SaveAction::QuickSave << false << noSample << QString() << false << noTake;
    QTest::newRow("save and open, the template")
        << SaveAction::RightPress << false << recordingTemplate() << QString() << false << noTake;
    QTest::newRow("save as, no sample") << SaveAction::SaveAs << false << noSample << QStringLiteral("other/take.wav")
                                        << false << noTake;
}

void SaveCommandsTest::errors()
{
    QFETCH(SaveAction, action);
    QFETCH(bool, scratchMissing);
    QFETCH(QByteArray, scratchContent);
    QFETCH(QString, chosen);
    QFETCH(bool, limitFileSize);
    QFETCH(QString, error);

    // Not recording, with "rec" remembered, so every quick save targets "rec/001.wav", the path in
    // the midway error.
    Rig rig(false, QStringLiteral("rec"));
    QVERIFY(rig.root.isValid());
    if (scratchMissing)
        QVERIFY(QFile::remove(rig.scratch()));
    // QByteArray() is null, so rows without content keep the "recording" the Rig wrote.
    if (!scratchContent.isNull())
        QVERIFY(writeFile(rig.scratch(), scratchContent));
    // An empty chosen leaves the dialog unscripted; only save-as rows set it.
    if (!chosen.isEmpty())
        rig.dialogs.saveAnswer = rig.path(chosen);
    const QString rememberedBefore = rig.settings.lastSaveFolder();
    const QStringList before = filesBelow(rig.root.path());

    {
        // The limit lasts only for the run, so the reads and listings below are not held to it.
        const ScopedFileSizeLimit limit(limitFileSize ? std::optional<rlim_t>(4) : std::nullopt);
        QVERIFY(limit.ok());
        rig.run(action);
    }

    // Exactly one error is expected, with the placeholder swapped for the real root.
    QCOMPARE(rig.reporter.errors, QStringList{QString(error).replace(QStringLiteral("<root>"), rig.root.path())});
    // Nothing written, nothing half-written, nothing opened, nothing remembered.
    QCOMPARE(filesBelow(rig.root.path()), before);
    QCOMPARE(rig.shell.programFiles, QStringList());
    // A failed save must not change the remembered folder.
    QCOMPARE(rig.settings.lastSaveFolder(), rememberedBefore);
}

QTEST_MAIN(SaveCommandsTest)
#include "tst_savecommands.moc"
