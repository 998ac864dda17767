// Without any sound server the recorder says why it cannot record, stays
// idle with no take to save, stays usable, and ends cleanly.

#include "TestWindow.h"
#include "command/CommandTable.h"
#include "recorder/Activity.h"
#include "recorder/ActivityDisplay.h"
#include "sound/pulse/PulseSoundDevice.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace corvantis;
using corvantis::test::TestWindow;

class NoSoundServerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Only the sound server is taken away; the X server stays.
        qputenv("PULSE_SERVER", "unix:/nonexistent/corvantis-test/native");
    }

    void enterShowsTheReasonAndLeavesNoTake()
    {
        PulseSoundDevice device;
        auto w = std::make_unique<TestWindow>(QStringLiteral("corvantis"), &device);
        w->showActive();
        QTemporaryDir savingFolder;
        QVERIFY(QDir::setCurrent(savingFolder.path()));

        QTest::keyClick(&w->window(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(w->reporter.errors.size(), 1, 5000);
        qInfo().noquote() << "shown:" << w->reporter.errors.front();
        const QString ours =
            QStringLiteral("No sound input could be opened: is a sound server (PipeWire or PulseAudio) running?");
        QVERIFY2(w->reporter.errors.front().startsWith(ours) && w->reporter.errors.front().size() > ours.size() + 3,
                 "the error box needs our words and the library's reason");
        // Idle, not red: nothing records and there is no take.
        QTRY_COMPARE_WITH_TIMEOUT(w->program().activityDisplay().activity(), Activity::Idle, 5000);
        QCOMPARE(device.mode(), PlayerMode::NotReady);
        for (const char* name : {"Say1", "Save0", "Save1", "Pause1", "Pause000"})
            QVERIFY2(!w->command(name).isEnabled(), name);

        // S (either button) and Save... write nothing.
        auto* quickSave = w->window().findChild<QWidget*>(QStringLiteral("sbS"));
        QVERIFY(quickSave);
        QTest::mouseClick(quickSave, Qt::LeftButton);
        QTest::mouseClick(quickSave, Qt::RightButton);
        QTest::keyClick(&w->window(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(QDir(savingFolder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());

        // Enter tries again, and is refused again the same way.
        QTest::keyClick(&w->window(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(w->reporter.errors.size(), 2, 5000);
        QVERIFY(w->reporter.errors.back().startsWith(ours));
        QTRY_COMPARE_WITH_TIMEOUT(w->program().activityDisplay().activity(), Activity::Idle, 5000);
        QVERIFY(!w->command("Save0").isEnabled());

        // The program still takes keys, and Esc ends it the usual way.
        QTest::keyClick(&w->window(), Qt::Key_Escape);
        QVERIFY(!w->window().isVisible());
        const QString scratch = w->scratchRecording();
        w.reset();
        QVERIFY(!QFileInfo::exists(scratch));
    }
};

QTEST_MAIN(NoSoundServerTest)
#include "tst_nosoundserver.moc"
