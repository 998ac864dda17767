// Without any sound server the recorder says why it cannot record, stays
// usable, and ends cleanly.

#include "TestWindow.h"
#include "command/CommandTable.h"
#include "recorder/Activity.h"
#include "recorder/ActivityDisplay.h"
#include "sound/PulseSoundDevice.h"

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

    void enterShowsTheReasonAndTheWindowStaysUsable()
    {
        PulseSoundDevice device;
        auto w = std::make_unique<TestWindow>(QStringLiteral("corvantis"), &device);
        w->showActive();

        QTest::keyClick(&w->window(), Qt::Key_Return);
        QCOMPARE(w->program().activityDisplay().activity(), Activity::Recording);
        QTRY_COMPARE_WITH_TIMEOUT(w->reporter.errors.size(), 1, 5000);
        qInfo().noquote() << "shown:" << w->reporter.errors.front();
        const QString ours = QStringLiteral("No sound input could be opened: is a sound server (PipeWire or PulseAudio) running?");
        QVERIFY2(w->reporter.errors.front().startsWith(ours) && w->reporter.errors.front().size() > ours.size() + 3,
                 "the error box needs our words and the library's reason");
        QCOMPARE(device.mode(), PlayerMode::Stopped);

        // A say after the failed record fails quietly and the window turns
        // black again.
        QTest::keyClick(&w->window(), Qt::Key_Return);
        QCOMPARE(w->program().activityDisplay().activity(), Activity::Saying);
        QTRY_COMPARE_WITH_TIMEOUT(w->program().activityDisplay().activity(), Activity::Idle, 3000);
        QVERIFY2(w->reporter.errors.size() == 1, qPrintable(w->reporter.errors.join(QLatin1String("\n--\n"))));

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
