// The original heard before a take, without a sound server: a monitor fed
// by hand stands in for the desktop's output, so that what becomes the
// original, what the recorder's own playback leaves out, and when listening
// starts and stops are seen sample for sample.
#include "ToneSignal.h"
#include "sound/original/HeardOriginal.h"

#include <QTest>

#include <memory>

using namespace corvantis;
using namespace corvantis::test;

namespace {

// Delivers what the test gives it, as the real monitor delivers what the
// output plays; "now" is the end of what was delivered, plus what is still
// on its way.
class FedMonitor : public DesktopMonitor {
public:
    FedMonitor(HeardSoundRing& ring, std::function<void()> delivered, FedMonitor*& current)
        : ring_(ring),
          delivered_(std::move(delivered)),
          current_(current)
    {
        current_ = this;
    }
    ~FedMonitor() override { current_ = nullptr; }

    bool failed() const override { return false; }
    bool started() const override { return started_; }
    std::int64_t now() const override { return ring_.written() + onItsWay; }

    void deliver(const Samples& sound)
    {
        ring_.write(sound.data(), static_cast<std::int64_t>(sound.size()));
        started_ = true;
        delivered_();
    }

    std::int64_t onItsWay = 0;

private:
    HeardSoundRing& ring_;
    std::function<void()> delivered_;
    FedMonitor*& current_;
    bool started_ = false;
};

Samples slice(const Samples& sound, int fromMs, int toMs)
{
    return Samples(sound.begin() + samplesIn(fromMs), sound.begin() + samplesIn(toMs));
}

} // namespace

class HeardOriginalTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        serverReached = true;
        opened = 0;
        heard = std::make_unique<HeardOriginal>([this](HeardSoundRing& ring, std::function<void()> delivered) {
            std::unique_ptr<DesktopMonitor> monitor;
            if (serverReached) {
                ++opened;
                monitor = std::make_unique<FedMonitor>(ring, std::move(delivered), current);
            }
            return monitor;
        });
    }

    void cleanup() { heard.reset(); }

    // The last utterance before the recording starts, with its margins of
    // quiet, is the original; an earlier one is not.
    void originalIsTheLastUtteranceHeard()
    {
        heard->setEnabled(true);
        QVERIFY(current);
        const Samples sound = joined({silence(300), tone(880, 300), silence(700), tone(440, 500), silence(1000)});
        current->deliver(sound);
        heard->recordingStarts();
        const HeardOriginal::Sound original = heard->original();
        QVERIFY(original);
        QVERIFY(*original == slice(sound, 1270, 1830));
    }

    // What the recorder itself plays, and its afterglow, is not the
    // desktop's: the utterance before the playback stays the original.
    void recordersOwnPlaybackIsLeftOut()
    {
        heard->setEnabled(true);
        const Samples desktop = joined({silence(1000), tone(440, 500), silence(1000)});
        current->deliver(desktop);
        heard->playbackStarts();
        current->deliver(tone(660, 500));
        heard->playbackEnds();
        current->deliver(tone(660, HeardOriginal::kPlaybackAfterglowMs));
        current->deliver(silence(1000));
        heard->recordingStarts();
        const HeardOriginal::Sound original = heard->original();
        QVERIFY(original);
        QVERIFY(*original == slice(desktop, 970, 1530));
    }

    // A recording that starts while the sound before it is still on its
    // way takes it once it has come, not what had come at the start.
    void momentStillOnItsWayIsAwaited()
    {
        heard->setEnabled(true);
        current->deliver(joined({silence(1000), tone(880, 500), silence(1000)}));
        const Samples late = joined({tone(440, 500), silence(500)});
        current->onItsWay = static_cast<std::int64_t>(late.size());
        heard->recordingStarts();
        current->deliver(late);
        current->onItsWay = 0;
        current->deliver(tone(660, 500)); // after the recording began
        const HeardOriginal::Sound original = heard->original();
        QVERIFY(original);
        QVERIFY(*original == slice(joined({silence(2500), late}), 2470, 3030));
    }

    // Disabled it holds nothing; enabled before the server is reached it
    // listens once the connection is ready; a recording with nothing heard
    // has no original.
    void listensOnlyWhileEnabledAndReached()
    {
        QCOMPARE(heard->bytesHeld(), std::size_t{0});
        serverReached = false;
        heard->setEnabled(true);
        QCOMPARE(opened, 0);
        QVERIFY(!heard->listening());
        heard->recordingStarts();
        QVERIFY(!heard->original());
        serverReached = true;
        heard->connectionReady();
        QCOMPARE(opened, 1);
        QVERIFY(current);
        current->deliver(silence(100));
        QVERIFY(heard->listening());
        heard->connectionReady(); // a working monitor is kept
        QCOMPARE(opened, 1);
        heard->setEnabled(false);
        QVERIFY(!current);
        QCOMPARE(heard->bytesHeld(), std::size_t{0});
        QVERIFY(!heard->original());
    }

private:
    std::unique_ptr<HeardOriginal> heard;
    FedMonitor* current = nullptr;
    bool serverReached = true;
    int opened = 0;
};

QTEST_GUILESS_MAIN(HeardOriginalTest)
#include "tst_heardoriginal.moc"
