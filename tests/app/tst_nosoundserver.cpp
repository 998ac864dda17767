// Without any sound server the recorder says why it cannot record, stays
// usable, and ends cleanly.

#include "ActivityColour.h"
#include "ActivityDisplay.h"
#include "CommandTable.h"
#include "SdlSoundDevice.h"
#include "TestWindow.h"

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
        qputenv("SDL_AUDIODRIVER", "pulseaudio");
        qputenv("PULSE_SERVER", "unix:/nonexistent/corvantis-test/native");
    }

    void enterShowsTheReasonAndTheWindowStaysUsable()
    {
        SdlSoundDevice device;
        auto w = std::make_unique<TestWindow>(QStringLiteral("corvantis"), &device);
        w->showActive();

        QTest::keyClick(&w->window(), Qt::Key_Return);
        QCOMPARE(w->reporter.errors.size(), 1);
        qInfo().noquote() << "shown:" << w->reporter.errors.front();
        QVERIFY2(!w->reporter.errors.front().trimmed().isEmpty(), "the error box needs a reason");
        QCOMPARE(device.mode(), PlayerMode::NotReady);

        // A say after the failed record fails quietly and the window turns
        // black again.
        QTest::keyClick(&w->window(), Qt::Key_Return);
        QCOMPARE(w->window().activityDisplay().activityColour(), clGreen);
        QTRY_COMPARE_WITH_TIMEOUT(w->window().activityDisplay().activityColour(), clBlack, 3000);
        QCOMPARE(w->reporter.errors.size(), 1);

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
