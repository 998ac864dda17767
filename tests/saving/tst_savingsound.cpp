// Saving what was really said: a spoken sentence is played into the test
// desktop's speaker (which the microphone hears), recorded by the program on
// the real sound device, and kept with the quick-save button "S" and with
// "Save..."; the saved files are compared with what was played. Failures of
// the save itself (a folder that refuses the file, a full disk, a scratch
// recording removed behind the program's back) must show one clear error
// and leave the folder as it was.

#include "FileSizeLimit.h"
#include "ProgramRun.h"
#include "ScopedPermissionChecks.h"
#include "SpeakerMonitor.h"
#include "TestFiles.h"
#include "TestWindow.h"
#include "ToneSignal.h"
#include "WavFixture.h"
#include "recorder/Activity.h"
#include "recorder/ActivityDisplay.h"
#include "settings/WindowSettings.h"
#include "sound/pulse/PulseSoundDevice.h"

#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <memory>
#include <optional>

#include <sys/stat.h>

using namespace corvantis;
using namespace corvantis::test;

namespace {

// What makes a save fail: the folder refuses new files, the disk fills up
// (a file size limit), or the scratch recording is gone.
enum class SaveFault { ReadOnlyFolder, DiskFull, ScratchRemoved };

// Every entry of a folder, hidden ones included, sorted.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

std::optional<timespec> modificationTime(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return status.st_mtim;
}

bool sameTime(const std::optional<timespec>& a, const std::optional<timespec>& b)
{
    return a && b && a->tv_sec == b->tv_sec && a->tv_nsec == b->tv_nsec;
}

// What an earlier save left in a folder, to be kept byte for byte.
const QByteArray kEarlierTake = QByteArrayLiteral("RIFF an earlier take");

} // namespace

class SavingSoundTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir speechFolder_;
    Samples speech_;
    QString startDirectory_;
    std::unique_ptr<QTemporaryDir> folder_; // where the saves go
    std::unique_ptr<PulseSoundDevice> device_;
    std::unique_ptr<TestWindow> w_;

    QString folder() const { return folder_->path(); }
    QString inFolder(const QString& name) const { return folder() + QLatin1Char('/') + name; }
    Activity activity() { return w_->program().activityDisplay().activity(); }

    // The program on the real sound device, shown and active; in the given
    // program folder, so that a restart finds the settings of the run before.
    void startProgram(const QString& programFolder = QString())
    {
        device_ = std::make_unique<PulseSoundDevice>();
        w_ = std::make_unique<TestWindow>(QStringLiteral("corvantis"), device_.get(), QStringList{}, programFolder);
        w_->showActive();
    }

    // Ends the program as closing its window does: its settings are written.
    void endProgram()
    {
        w_.reset();
        device_.reset();
    }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    // Enter starts a recording; once sound flows into it, the sentence is
    // said into the microphone. The recording goes on.
    void recordTheSentence()
    {
        key(Qt::Key_Return);
        QCOMPARE(activity(), Activity::Recording);
        QTRY_VERIFY_WITH_TIMEOUT(device_->recordingLength() > 0, 10000);
        QString error;
        QVERIFY2(playIntoSpeaker(joined({speech_, silence(200)}), &error), qPrintable(error));
    }

    void pressSaveButton(Qt::MouseButton button)
    {
        QToolButton& quickSaveButton = w_->window().quickSaveButton();
        QVERIFY(quickSaveButton.isEnabled());
        QTest::mouseClick(&quickSaveButton, button);
    }

    // The file holds the sentence said.
    void verifyHoldsTheSentence(const QString& path)
    {
        const SoundFile saved = readSoundFile(path);
        QVERIFY2(saved.readable, qPrintable(path));
        QCOMPARE(saved.channels, 1);
        QCOMPARE(saved.rate, kRate);
        const double likeness = bestCorrelation(speech_, saved.samples);
        QVERIFY2(likeness > 0.9, qPrintable(QStringLiteral("%1 is like the sentence by %2").arg(path).arg(likeness)));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(speechFolder_.isValid());
        const QString spoken = speechFolder_.filePath(QStringLiteral("spoken.wav"));
        const QString sentence = speechFolder_.filePath(QStringLiteral("sentence.wav"));
        QString error;
        QVERIFY2(runToEnd(QStringLiteral("espeak-ng"),
                          {QStringLiteral("-w"), spoken,
                           QStringLiteral("Could you tell me the way to the station, please?")},
                          &error),
                 qPrintable(error));
        QVERIFY2(runToEnd(QStringLiteral("sox"),
                          {spoken, QStringLiteral("-r"), QString::number(kRate), QStringLiteral("-c"),
                           QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), sentence},
                          &error),
                 qPrintable(error));
        speech_ = readSoundFile(sentence).samples;
        QVERIFY(speech_.size() > std::size_t(samplesIn(1000)));
        startDirectory_ = QDir::currentPath();
    }

    void init()
    {
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
        // No remembered folder: quick saves go into the current directory.
        QVERIFY(QDir::setCurrent(folder()));
        startProgram();
    }

    void cleanup()
    {
        endProgram();
        QDir::setCurrent(startDirectory_);
        ::chmod(QFile::encodeName(folder()).constData(), 0700);
        folder_.reset();
    }

    // A press on "S" while the sentence is being recorded: the left button
    // saves the next numbered file, the right one saves it and opens it in
    // the player, the middle one does nothing at all.
    void pressOnSaveButtonWhileRecording_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("earlierTake"); // 001.wav is there before
        QTest::addColumn<QString>("written");  // empty: nothing
        QTest::addColumn<bool>("opened");

        QTest::newRow("left click saves") << Qt::LeftButton << false << QStringLiteral("001.wav") << false;
        QTest::newRow("right press saves and opens") << Qt::RightButton << true << QStringLiteral("002.wav") << true;
        QTest::newRow("middle press does nothing") << Qt::MiddleButton << true << QString() << false;
    }

    void pressOnSaveButtonWhileRecording()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, earlierTake);
        QFETCH(QString, written);
        QFETCH(bool, opened);
        if (earlierTake)
            QVERIFY(writeFile(inFolder(QStringLiteral("001.wav")), kEarlierTake));
        const QStringList before = entriesOf(folder());

        recordTheSentence();
        pressSaveButton(button);

        QVERIFY2(w_->reporter.errors.isEmpty(), qPrintable(w_->reporter.errors.join('\n')));
        if (earlierTake)
            QCOMPARE(readFile(inFolder(QStringLiteral("001.wav"))), kEarlierTake);
        if (written.isEmpty()) {
            QCOMPARE(entriesOf(folder()), before);
            QCOMPARE(device_->mode(), PlayerMode::Recording);
            QCOMPARE(activity(), Activity::Recording);
            QCOMPARE(w_->shell.documents, QStringList());
            return;
        }
        // The recording ended, whole, in the file, which carries the time
        // the scratch recording got when the recording was stopped.
        QCOMPARE(activity(), Activity::Idle);
        QCOMPARE(device_->mode(), PlayerMode::NotReady);
        QCOMPARE(entriesOf(folder()), QStringList(before) << written);
        verifyHoldsTheSentence(inFolder(written));
        QVERIFY(sameTime(modificationTime(inFolder(written)), modificationTime(w_->scratchRecording())));
        QCOMPARE(w_->shell.documents, opened ? QStringList{inFolder(written)} : QStringList());
    }

    // "Save..." into another folder makes it the remembered one: the quick
    // save after it writes there, and so does the first quick save after a
    // restart, whatever the current directory then is.
    void savedFolderIsRememberedAcrossARestart()
    {
        QTemporaryDir programFolder;
        QTemporaryDir elsewhere;
        QVERIFY(programFolder.isValid() && elsewhere.isValid());
        endProgram();
        startProgram(programFolder.path());
        const QString other = inFolder(QStringLiteral("other"));
        QVERIFY(QDir(folder()).mkdir(QStringLiteral("other")));

        recordTheSentence();
        w_->fileDialogs.saveAnswer = other + QStringLiteral("/take.wav");
        key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(w_->fileDialogs.requests.size(), 1);
        QCOMPARE(w_->fileDialogs.requests.front().folder, folder());
        QCOMPARE(w_->fileDialogs.requests.front().fileName, QStringLiteral("001.wav"));
        verifyHoldsTheSentence(other + QStringLiteral("/take.wav"));

        recordTheSentence();
        pressSaveButton(Qt::LeftButton);
        QCOMPARE(entriesOf(other), (QStringList{QStringLiteral("001.wav"), QStringLiteral("take.wav")}));
        verifyHoldsTheSentence(other + QStringLiteral("/001.wav"));

        endProgram();
        QVERIFY(QDir::setCurrent(elsewhere.path()));
        startProgram(programFolder.path());
        QCOMPARE(w_->program().windowSettings().lastSaveFolder(), other + QLatin1Char('/'));
        recordTheSentence();
        pressSaveButton(Qt::LeftButton);
        QVERIFY2(w_->reporter.errors.isEmpty(), qPrintable(w_->reporter.errors.join('\n')));
        QCOMPARE(entriesOf(other),
                 (QStringList{QStringLiteral("001.wav"), QStringLiteral("002.wav"), QStringLiteral("take.wav")}));
        verifyHoldsTheSentence(other + QStringLiteral("/002.wav"));
        QCOMPARE(entriesOf(elsewhere.path()), QStringList());
        QCOMPARE(entriesOf(folder()), QStringList{QStringLiteral("other")});
        endProgram();
    }

    // A save that fails shows one error naming the file and the reason, and
    // leaves no new file, whole or partial, beside the earlier take, which
    // stays as it was. Where the scratch recording survived, the recording
    // is not lost: once the cause is gone, the next press saves it.
    void failedSave_data()
    {
        QTest::addColumn<SaveFault>("fault");
        QTest::addColumn<bool>("whileRecording"); // else the recording was stopped first
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QString>("error"); // <folder>, <scratch> stand for those paths
        QTest::addColumn<bool>("savedLater");

        QTest::newRow("folder refuses new files")
            << SaveFault::ReadOnlyFolder << true << Qt::LeftButton
            << "Cannot create file \"<folder>/002.wav\". Permission denied" << true;
        QTest::newRow("folder refuses new files, save and open")
            << SaveFault::ReadOnlyFolder << true << Qt::RightButton
            << "Cannot create file \"<folder>/002.wav\". Permission denied" << true;
        QTest::newRow("disk full") << SaveFault::DiskFull << false << Qt::LeftButton
                                   << "Cannot write file \"<folder>/002.wav\". File too large" << true;
        // The recording cannot reach the scratch file: the device keeps it.
        QTest::newRow("disk full while recording")
            << SaveFault::DiskFull << true << Qt::LeftButton << "Cannot save \"<scratch>\": File too large" << true;
        QTest::newRow("scratch recording removed after the recording")
            << SaveFault::ScratchRemoved << false << Qt::RightButton
            << "Cannot open file \"<scratch>\". No such file or directory" << false;
    }

    void failedSave()
    {
        QFETCH(SaveFault, fault);
        QFETCH(bool, whileRecording);
        QFETCH(Qt::MouseButton, button);
        QFETCH(QString, error);
        QFETCH(bool, savedLater);
        const QString earlier = inFolder(QStringLiteral("001.wav"));
        QVERIFY(writeFile(earlier, kEarlierTake));

        recordTheSentence();
        if (!whileRecording) {
            key(Qt::Key_End);
            // Saved and closed once the end of the take has come in.
            QTRY_COMPARE_WITH_TIMEOUT(device_->mode(), PlayerMode::NotReady, 5000);
        }
        {
            std::optional<ScopedPermissionChecks> permissionChecks;
            std::optional<ScopedFileSizeLimit> sizeLimit;
            switch (fault) {
            case SaveFault::ReadOnlyFolder:
                permissionChecks.emplace();
                QVERIFY(permissionChecks->ok());
                QVERIFY(::chmod(QFile::encodeName(folder()).constData(), 0555) == 0);
                break;
            case SaveFault::DiskFull:
                // Room for the start of the file only.
                sizeLimit.emplace(64 * 1024);
                QVERIFY(sizeLimit->ok());
                break;
            case SaveFault::ScratchRemoved:
                QVERIFY(QFile::remove(w_->scratchRecording()));
                break;
            }
            pressSaveButton(button);
            ::chmod(QFile::encodeName(folder()).constData(), 0700);
        }

        const QString expected = QString(error)
                                     .replace(QStringLiteral("<folder>"), folder())
                                     .replace(QStringLiteral("<scratch>"), w_->scratchRecording());
        QCOMPARE(w_->reporter.errors, QStringList{expected});
        QCOMPARE(entriesOf(folder()), QStringList{QStringLiteral("001.wav")});
        QCOMPARE(readFile(earlier), kEarlierTake);
        QCOMPARE(w_->shell.documents, QStringList());
        QCOMPARE(activity(), Activity::Idle);
        // Nor is a temporary file left beside the scratch recording.
        QCOMPARE(entriesOf(w_->runtimeFolder()).filter(QRegularExpression(QStringLiteral("^\\."))), QStringList());

        if (!savedLater)
            return;
        pressSaveButton(Qt::LeftButton);
        QCOMPARE(w_->reporter.errors.size(), 1);
        QCOMPARE(entriesOf(folder()), (QStringList{QStringLiteral("001.wav"), QStringLiteral("002.wav")}));
        verifyHoldsTheSentence(inFolder(QStringLiteral("002.wav")));
        QCOMPARE(readFile(earlier), kEarlierTake);
    }

    // The runtime folder is full: a real file system too small for the take
    // (a 64 KiB tmpfs over it), or, where this process may not mount one, a
    // file size limit. End says that the take cannot reach its scratch
    // file, and the take stays all the same: Say plays it whole, "S" says why
    // it cannot save it and writes nothing, and once there is room "S" saves
    // it whole.
    void takeOutlivesAFullRuntimeFolder()
    {
        const QString runtime = w_->runtimeFolder();
        const bool mounted = QProcess::execute(QStringLiteral("mount"),
                                               {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                QStringLiteral("size=64k,mode=0700"), QStringLiteral("tmpfs"), runtime})
                             == 0;
        const auto giveRoom = [&] {
            if (mounted)
                QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), runtime});
        };
        auto roomAtTheEnd = qScopeGuard(giveRoom);
        std::optional<ScopedFileSizeLimit> sizeLimit;
        if (!mounted) {
            sizeLimit.emplace(64 * 1024);
            QVERIFY(sizeLimit->ok());
        }
        const QString full = QStringLiteral("Cannot save \"%1\": %2")
                                 .arg(w_->scratchRecording(), mounted ? QStringLiteral("No space left on device")
                                                                      : QStringLiteral("File too large"));

        recordTheSentence();
        key(Qt::Key_End);
        // The save follows the take's last sound, which is on its way.
        QTRY_COMPARE_WITH_TIMEOUT(w_->reporter.errors, QStringList{full}, 10000);
        QCOMPARE(activity(), Activity::Idle);

        SpeakerMonitor speaker;
        QString error;
        QVERIFY2(speaker.start(&error), qPrintable(error));
        QTest::mouseClick(&w_->window().sayButton(), Qt::LeftButton);
        QCOMPARE(activity(), Activity::Saying);
        QTRY_COMPARE_WITH_TIMEOUT(activity(), Activity::Idle, 30000);
        const Samples heard = speaker.stop();
        const double likeness = bestCorrelation(speech_, heard);
        QVERIFY2(likeness > 0.9, qPrintable(QStringLiteral("the say is like the sentence by %1").arg(likeness)));

        pressSaveButton(Qt::LeftButton);
        QCOMPARE(w_->reporter.errors, (QStringList{full, full}));
        QCOMPARE(entriesOf(folder()), QStringList());

        roomAtTheEnd.dismiss();
        giveRoom();
        sizeLimit.reset();
        pressSaveButton(Qt::LeftButton);
        QCOMPARE(w_->reporter.errors.size(), 2);
        QCOMPARE(entriesOf(folder()), QStringList{QStringLiteral("001.wav")});
        verifyHoldsTheSentence(inFolder(QStringLiteral("001.wav")));
    }

    // The scratch recording removed while the recording runs: the device
    // still holds the recording and writes it anew when the save stops it.
    void scratchRecordingRemovedWhileRecording()
    {
        recordTheSentence();
        QVERIFY(QFile::remove(w_->scratchRecording()));
        pressSaveButton(Qt::LeftButton);
        QVERIFY2(w_->reporter.errors.isEmpty(), qPrintable(w_->reporter.errors.join('\n')));
        QCOMPARE(entriesOf(folder()), QStringList{QStringLiteral("001.wav")});
        verifyHoldsTheSentence(inFolder(QStringLiteral("001.wav")));
    }
};

QTEST_MAIN(SavingSoundTest)
#include "tst_savingsound.moc"
