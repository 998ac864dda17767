// The real sound device against real sound: run inside scripts/with-desktop,
// whose PulseAudio server has a null sink "speaker" and a source "mic" that
// hears everything played into it. Sound for the device to record is played
// into the speaker with pacat; what the device plays is heard on
// speaker.monitor with parecord and recognised by its tones.
#include "FileSizeLimit.h"
#include "LosableSoundServer.h"
#include "MachineLoad.h"
#include "ScopedEnvironment.h"
#include "SpeakerMonitor.h"
#include "TestFiles.h"
#include "ToneSignal.h"
#include "WavFixture.h"
#include "sound/pulse/PulseSoundDevice.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

#include <cmath>
#include <functional>
#include <optional>

using namespace corvantis;
using namespace corvantis::test;

using Operation = std::function<void(SoundDevice&)>;
using FileMaker = std::function<void(const QString&)>;
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(FileMaker)

namespace {

// The staircase: six tones of 150 ms, each a different pitch, so that what is
// heard tells which part of it was played, in which order and for how long.
const QList<int> kStairs = {400, 600, 800, 1000, 1200, 1400};
constexpr int kStepMs = 150;
// Tones that the recording tests play into the speaker.
const QList<int> kBurstTones = {500, 700, 1000};
// Tolerance on how long a tone is heard: the analysis windows (10 ms) at both
// ends and the short stretch that still plays after a pause.
constexpr int kToleranceMs = 30;

Samples staircase()
{
    QList<Samples> steps;
    for (int frequency : kStairs)
        steps.append(tone(frequency, kStepMs));
    return joined(steps);
}

// Runs the event loop (so that the device's timer does its work) while the
// device stays in the given mode, at most for the given time; the caller
// looks at the mode it ended in.
void spinWhile(SoundDevice& device, PlayerMode mode, int milliseconds)
{
    static_cast<void>(QTest::qWaitFor([&] { return device.mode() != mode; }, milliseconds));
}

// RIFF pieces for hand-made WAV files, little-endian.
QByteArray le32(std::uint32_t value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

QByteArray chunk(const QByteArray& id, const QByteArray& body, std::optional<std::uint32_t> declared = {})
{
    QByteArray bytes = id + le32(declared.value_or(static_cast<std::uint32_t>(body.size()))) + body;
    if (body.size() % 2 != 0 && !declared)
        bytes += '\0';
    return bytes;
}

QByteArray riffWave(const QByteArray& chunks)
{
    return "RIFF" + le32(static_cast<std::uint32_t>(chunks.size() + 4)) + "WAVE" + chunks;
}

// fmt of 16-bit PCM mono 44.1 kHz, and data of count silent samples.
QByteArray formatChunk()
{
    return chunk("fmt ", QByteArray::fromHex("01000100"
                                             "44ac0000"
                                             "88580100"
                                             "02001000"));
}

QByteArray dataChunk(int count, std::optional<std::uint32_t> declared = {})
{
    return chunk("data", QByteArray(2 * count, '\0'), declared);
}

QString describe(const QList<ToneSegment>& segments)
{
    QStringList parts;
    for (const ToneSegment& s : segments)
        parts.append(QStringLiteral("%1 Hz %2 ms").arg(s.frequency).arg(s.milliseconds));
    return parts.join(QStringLiteral(", "));
}

// Normalised correlation of count samples of a from aFrom and of b from bFrom.
double correlation(const Samples& a, std::int64_t aFrom, const Samples& b, std::int64_t bFrom, std::int64_t count)
{
    double ab = 0, aa = 0, bb = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        const double x = a[static_cast<std::size_t>(aFrom + i)];
        const double y = b[static_cast<std::size_t>(bFrom + i)];
        ab += x * y;
        aa += x * x;
        bb += y * y;
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// Where part begins within whole (which began recording up to a second
// earlier), by the best match of 10 ms of noise taken two seconds into part;
// -1 when nothing matches well.
std::int64_t offsetWithin(const Samples& part, const Samples& whole)
{
    const std::int64_t window = samplesIn(10);
    const std::int64_t from = samplesIn(2000);
    if (from + window > static_cast<std::int64_t>(part.size()))
        return -1;
    std::int64_t best = -1;
    double bestCorrelation = 0.9;
    for (std::int64_t offset = 0; offset < kRate && from + offset + window <= static_cast<std::int64_t>(whole.size());
         ++offset) {
        const double c = correlation(part, from, whole, from + offset, window);
        if (c > bestCorrelation) {
            bestCorrelation = c;
            best = offset;
        }
    }
    return best;
}

} // namespace

class PulseSoundDeviceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void closedDeviceRefuses_data();
    void closedDeviceRefuses();
    void closeWhenClosedIsHarmless();
    void closeDiscardsUnsavedSound();
    void openRefusesBadFiles_data();
    void openRefusesBadFiles();
    void opensWavWithOtherChunks_data();
    void opensWavWithOtherChunks();

    void playsFromThePosition_data();
    void playsFromThePosition();
    void pauseContinuesWhereItStopped_data();
    void pauseContinuesWhereItStopped();

    void recordingAgainContinuesIt();
    void recordingIsHeard_data();
    void recordingIsHeard();
    void failedSaveKeepsTheOldFile_data();
    void failedSaveKeepsTheOldFile();
    void saveReplacesAPlantedLink();
    void nothingWaitsForASuspendedOutput();
    void captureKeepsEverySampleUnderLoad();

    void missingSoundServerIsReported();
    void soundServerGoingAway_data();
    void soundServerGoingAway();
    void quickRecordsWhileTheServerIsBehind();

private:
    QString copyOf(const QString& fixture, const QString& name);
    void recordWhileHearing(PulseSoundDevice& device, const Samples& sound);
    void playAndListen(PulseSoundDevice& device, std::int64_t samplesToPlay, const QList<int>& tones,
                       QList<ToneSegment>* heard);

    QTemporaryDir m_dir;
    QString m_template;
    QString m_stairs;
    QString m_longTone;
};

void PulseSoundDeviceTest::initTestCase()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("info")});
    QVERIFY2(pactl.waitForFinished(10000) && pactl.exitCode() == 0,
             "no sound server: run the tests inside scripts/with-desktop");
    QVERIFY(m_dir.isValid());
    // The recording template: three silent samples, 50 bytes.
    m_template = m_dir.filePath(QStringLiteral("template.wav"));
    QVERIFY(writeWav(m_template, Samples(3, 0)));
    QCOMPARE(QFileInfo(m_template).size(), 50);
    m_stairs = m_dir.filePath(QStringLiteral("stairs.wav"));
    QVERIFY(writeWav(m_stairs, staircase()));
    m_longTone = m_dir.filePath(QStringLiteral("long.wav"));
    QVERIFY(writeWav(m_longTone, tone(600, 3000)));
}

QString PulseSoundDeviceTest::copyOf(const QString& fixture, const QString& name)
{
    const QString path = m_dir.filePath(name);
    QFile::remove(path);
    return QFile::copy(fixture, path) ? path : QString();
}

// Records while the sound is played into the speaker, with some quiet before
// and after, then stops.
void PulseSoundDeviceTest::recordWhileHearing(PulseSoundDevice& device, const Samples& sound)
{
    device.record();
    QVERIFY2(device.mode() == PlayerMode::Recording, qPrintable(device.lastError()));
    QTest::qWait(100);
    QString error;
    QVERIFY2(playIntoSpeaker(sound, &error), qPrintable(error));
    QTest::qWait(100);
    QCOMPARE(device.mode(), PlayerMode::Recording);
    device.stop();
    QCOMPARE(device.mode(), PlayerMode::Stopped);
    // The sound up to the stop may still be on its way.
    QTRY_VERIFY(device.takeComplete());
}

// Plays from where the device is and returns what the speaker heard. The
// device must report Playing at once and Stopped on its own, not before the
// sound to play had time to be played.
void PulseSoundDeviceTest::playAndListen(PulseSoundDevice& device, std::int64_t samplesToPlay, const QList<int>& tones,
                                         QList<ToneSegment>* heard)
{
    SpeakerMonitor monitor;
    QString error;
    QVERIFY2(monitor.start(&error), qPrintable(error));
    const auto playMs = static_cast<int>(samplesToPlay * 1000 / kRate);
    QElapsedTimer clock;
    clock.start();
    device.play();
    QVERIFY2(device.mode() == PlayerMode::Playing, qPrintable(device.lastError()));
    spinWhile(device, PlayerMode::Playing, playMs + 5000);
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(device.mode(), PlayerMode::Stopped);
    QVERIFY2(elapsed >= playMs,
             qPrintable(QStringLiteral("Stopped after %1 ms of %2 ms of sound").arg(elapsed).arg(playMs)));
    QTest::qWait(250); // the monitor's own latency
    *heard = toneSegments(monitor.stop(), tones);
}

// ---- a device that is not open ----

void PulseSoundDeviceTest::closedDeviceRefuses_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<bool>("openedBefore");
    const QList<std::pair<const char*, Operation>> operations = {
        {"record", [](SoundDevice& d) { d.record(); }}, {"stop", [](SoundDevice& d) { d.stop(); }},
        {"pause", [](SoundDevice& d) { d.pause(); }},   {"resume", [](SoundDevice& d) { d.resume(); }},
        {"seek", [](SoundDevice& d) { d.seek(10); }},   {"play", [](SoundDevice& d) { d.play(); }},
        {"save", [](SoundDevice& d) { d.save(); }},
    };
    for (const auto& [name, operation] : operations) {
        QTest::addRow("%s, never opened", name) << operation << false;
        QTest::addRow("%s, after close", name) << operation << true;
    }
}

void PulseSoundDeviceTest::closedDeviceRefuses()
{
    QFETCH(Operation, operation);
    QFETCH(bool, openedBefore);
    const QString take = copyOf(m_stairs, QStringLiteral("refuse.wav"));
    const QByteArray before = readFile(take);
    PulseSoundDevice device;
    device.setFileName(take);
    if (openedBefore) {
        device.open();
        device.close();
    }
    QCOMPARE(device.mode(), PlayerMode::NotReady);
    try {
        operation(device);
        QFAIL("the operation went ahead on a closed device");
    } catch (const DeviceNotOpenError& error) {
        QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("No MCI device open"));
    }
    QCOMPARE(device.mode(), PlayerMode::NotReady);
    QCOMPARE(readFile(take), before);
}

void PulseSoundDeviceTest::closeWhenClosedIsHarmless()
{
    PulseSoundDevice device;
    device.close();
    QCOMPARE(device.mode(), PlayerMode::NotReady);
    device.setFileName(m_stairs);
    device.open();
    QCOMPARE(device.mode(), PlayerMode::Stopped);
    device.close();
    device.close();
    QCOMPARE(device.mode(), PlayerMode::NotReady);
    QCOMPARE(device.lastError(), QString());
}

void PulseSoundDeviceTest::closeDiscardsUnsavedSound()
{
    const QString take = copyOf(m_template, QStringLiteral("discarded.wav"));
    const QByteArray before = readFile(take);
    PulseSoundDevice device;
    device.setFileName(take);
    device.open();
    device.record();
    QVERIFY2(device.mode() == PlayerMode::Recording, qPrintable(device.lastError()));
    QTest::qWait(200);
    QVERIFY(device.recordingLength() > 3);
    device.close();
    QCOMPARE(readFile(take), before);
    device.open();
    QCOMPARE(device.recordingLength(), std::int64_t{3}); // the template's samples, nothing recorded
}

void PulseSoundDeviceTest::openRefusesBadFiles_data()
{
    QTest::addColumn<FileMaker>("make");
    QTest::addColumn<QString>("reason");
    const auto writeText = [](const QByteArray& text) {
        return [text](const QString& path) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        };
    };
    const auto writeSound = [](int format, int channels, int rate) {
        return [=](const QString& path) { QVERIFY(writeSoundFile(path, tone(500, 100), format, channels, rate)); };
    };
    constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    QTest::newRow("missing file") << FileMaker([](const QString&) {}) << "the file does not exist";
    QTest::newRow("folder") << FileMaker([](const QString& path) { QVERIFY(QDir().mkpath(path)); }) << "folder";
    QTest::newRow("empty file") << FileMaker(writeText({})) << "empty";
    QTest::newRow("text file") << FileMaker(writeText("RIFF? no, just words\n")) << "not a WAV file";
    QTest::newRow("AIFF file") << FileMaker(writeSound(SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, kRate))
                               << "not a WAV file";
    QTest::newRow("cut-off header") << FileMaker([](const QString& path) {
        QVERIFY(writeWav(path, tone(500, 100)));
        QVERIFY(QFile::resize(path, 30));
    }) << "WAV";
    QTest::newRow("stereo") << FileMaker(writeSound(kWav16, 2, kRate)) << "2 channels";
    QTest::newRow("8-bit") << FileMaker(writeSound(SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, kRate)) << "8-bit";
    QTest::newRow("floating point") << FileMaker(writeSound(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, kRate))
                                    << "floating-point";
    QTest::newRow("48 kHz") << FileMaker(writeSound(kWav16, 1, 48000)) << "48000 Hz";
    // Entries of a list that claim about 4 GB: libsndfile would spin over
    // them for minutes.
    const QByteArray hugeEntry = QByteArray(4, '\xFF') + le32(0xFFFFFFF7) + QByteArray(8, '\xFF');
    QTest::newRow("INFO entry past the end")
        << FileMaker(writeText(riffWave(formatChunk() + chunk("INFO", hugeEntry) + dataChunk(4))))
        << "more than the file holds";
    QTest::newRow("LIST entry past the end")
        << FileMaker(writeText(riffWave(formatChunk() + chunk("LIST", "INFO" + hugeEntry) + dataChunk(4))))
        << "more than the file holds";
    QByteArray manyChunks;
    for (int i = 0; i < 5000; ++i)
        manyChunks += chunk("junk", {});
    QTest::newRow("thousands of chunks") << FileMaker(writeText(riffWave(formatChunk() + manyChunks + dataChunk(4))))
                                         << "chunks";
}

void PulseSoundDeviceTest::opensWavWithOtherChunks_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<std::int64_t>("samples");
    const QByteArray info = chunk("LIST", "INFO" + chunk("ISFT", "writer") + chunk("ICMT", "odd"));
    QTest::newRow("list before the data") << riffWave(formatChunk() + info + dataChunk(5)) << std::int64_t{5};
    QTest::newRow("list after the data") << riffWave(formatChunk() + dataChunk(5) + info) << std::int64_t{5};
    QTest::newRow("data cut short") << riffWave(formatChunk() + dataChunk(5, 0xFFFFFFF0)) << std::int64_t{5};
    QTest::newRow("RIFF size zero") << "RIFF" + le32(0) + "WAVE" + formatChunk() + dataChunk(6) << std::int64_t{6};
}

// Files as other programs write them: metadata lists, sizes of a stream cut
// short. They open with the sound they hold.
void PulseSoundDeviceTest::opensWavWithOtherChunks()
{
    QFETCH(QByteArray, bytes);
    QFETCH(std::int64_t, samples);
    const QString path = m_dir.filePath(QStringLiteral("other-chunks.wav"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();

    PulseSoundDevice device;
    device.setFileName(path);
    device.open();
    QCOMPARE(device.mode(), PlayerMode::Stopped);
    QCOMPARE(device.recordingLength(), samples);
}

void PulseSoundDeviceTest::openRefusesBadFiles()
{
    QFETCH(FileMaker, make);
    QFETCH(QString, reason);
    const QString bad =
        m_dir.filePath(QStringLiteral("bad-%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-')));
    make(bad);
    if (QTest::currentTestFailed())
        return;

    // A good recording is open when the bad one is asked for: it goes too.
    PulseSoundDevice device;
    device.setFileName(m_stairs);
    device.open();
    QCOMPARE(device.mode(), PlayerMode::Stopped);
    device.setFileName(bad);
    QString message;
    try {
        device.open();
        QFAIL("the file was accepted");
    } catch (const DeviceNotOpenError& error) {
        message = QString::fromUtf8(error.what());
    }
    QVERIFY2(message.contains(QDir::toNativeSeparators(bad)), qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    QCOMPARE(device.mode(), PlayerMode::NotReady);
    QVERIFY_THROWS_EXCEPTION(DeviceNotOpenError, device.play());
}

// ---- playing ----

void PulseSoundDeviceTest::playsFromThePosition_data()
{
    QTest::addColumn<qint64>("seekTo"); // -1: no seek
    QTest::addColumn<bool>("playedToTheEndBefore");
    QTest::addColumn<QList<int>>("expected");
    const qint64 all = samplesIn(kStepMs) * kStairs.size();
    const qint64 middle = samplesIn(3 * kStepMs);
    QTest::newRow("from the start after open") << qint64(-1) << false << kStairs;
    QTest::newRow("from a seek into the middle") << middle << false << kStairs.mid(3);
    QTest::newRow("seek past the end rewinds") << all * 10 << false << kStairs;
    QTest::newRow("again at the end rewinds") << qint64(-1) << true << kStairs;
}

void PulseSoundDeviceTest::playsFromThePosition()
{
    QFETCH(qint64, seekTo);
    QFETCH(bool, playedToTheEndBefore);
    QFETCH(QList<int>, expected);

    PulseSoundDevice device;
    device.setFileName(m_stairs);
    device.open();
    QCOMPARE(device.mode(), PlayerMode::Stopped);
    if (playedToTheEndBefore) {
        device.play();
        QCOMPARE(device.mode(), PlayerMode::Playing);
        spinWhile(device, PlayerMode::Playing, 10000);
        QCOMPARE(device.mode(), PlayerMode::Stopped);
    }
    if (seekTo >= 0)
        device.seek(seekTo);

    QList<ToneSegment> heard;
    playAndListen(device, samplesIn(kStepMs) * expected.size(), kStairs, &heard);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(toneSequence(heard) == expected, qPrintable(describe(heard)));
    for (int frequency : expected)
        QVERIFY2(qAbs(toneMilliseconds(heard, frequency) - kStepMs) <= kToleranceMs, qPrintable(describe(heard)));
}

void PulseSoundDeviceTest::pauseContinuesWhereItStopped_data()
{
    QTest::addColumn<bool>("withResume"); // else with a second pause()
    QTest::newRow("pause again") << false;
    QTest::newRow("resume") << true;
}

void PulseSoundDeviceTest::pauseContinuesWhereItStopped()
{
    QFETCH(bool, withResume);
    PulseSoundDevice device;
    device.setFileName(m_stairs);
    device.open();
    SpeakerMonitor monitor;
    QString error;
    QVERIFY2(monitor.start(&error), qPrintable(error));

    device.play();
    QCOMPARE(device.mode(), PlayerMode::Playing);
    // Paused once the third step is heard: the stream may take a while to
    // start on a busy machine, so a time counted from play() can end in
    // an earlier step.
    QTRY_VERIFY_WITH_TIMEOUT(toneOnset(monitor.heardSoFar(), kStairs[2]).has_value(), 5000);
    device.pause();
    QCOMPARE(device.mode(), PlayerMode::Paused);
    QTest::qWait(500);
    QCOMPARE(device.mode(), PlayerMode::Paused); // a pause does not run out
    if (withResume)
        device.resume();
    else
        device.pause();
    QCOMPARE(device.mode(), PlayerMode::Playing);
    spinWhile(device, PlayerMode::Playing, 5000);
    QCOMPARE(device.mode(), PlayerMode::Stopped);
    QTest::qWait(250);

    const QList<ToneSegment> heard = toneSegments(monitor.stop(), kStairs);
    // Every step once, in order, each for its whole length: nothing played
    // twice, nothing skipped...
    QVERIFY2(toneSequence(heard) == kStairs, qPrintable(describe(heard)));
    for (int frequency : kStairs)
        QVERIFY2(qAbs(toneMilliseconds(heard, frequency) - kStepMs) <= kToleranceMs, qPrintable(describe(heard)));
    // ...and the third one cut by the quiet of the pause.
    const auto pauseGap = std::find_if(heard.cbegin(), heard.cend(),
                                       [](const ToneSegment& s) { return s.frequency == 0 && s.milliseconds >= 400; });
    QVERIFY2(pauseGap != heard.cend(), qPrintable(describe(heard)));
    QVERIFY2(pauseGap != heard.cbegin() && (pauseGap - 1)->frequency == kStairs[2], qPrintable(describe(heard)));
}

// ---- recording ----

void PulseSoundDeviceTest::recordingAgainContinuesIt()
{
    const QString take = copyOf(m_template, QStringLiteral("continued.wav"));
    PulseSoundDevice device;
    device.setFileName(take);
    device.open();
    recordWhileHearing(device, tone(500, 300));
    if (QTest::currentTestFailed())
        return;
    const std::int64_t firstPart = device.recordingLength();
    recordWhileHearing(device, tone(1000, 300));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(device.recordingLength() > firstPart + samplesIn(300));

    device.save();
    QCOMPARE(device.lastError(), QString());
    const SoundFile saved = readSoundFile(take);
    QVERIFY(saved.readable);
    QCOMPARE(saved.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    QCOMPARE(saved.channels, 1);
    QCOMPARE(saved.rate, kRate);
    QCOMPARE(static_cast<std::int64_t>(saved.samples.size()), device.recordingLength());
    // Both parts, in order, whole: the second record() went on at the end.
    const QList<ToneSegment> segments = toneSegments(saved.samples, kBurstTones);
    QVERIFY2(toneSequence(segments) == (QList<int>{500, 1000}), qPrintable(describe(segments)));
    QVERIFY2(qAbs(toneMilliseconds(segments, 500) - 300) <= kToleranceMs, qPrintable(describe(segments)));
    QVERIFY2(qAbs(toneMilliseconds(segments, 1000) - 300) <= kToleranceMs, qPrintable(describe(segments)));
}

enum class PlayAfterRecording { SeekToStart, AtTheEnd, SavedAndReopened };

void PulseSoundDeviceTest::recordingIsHeard_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("unsaved, after seek to the start") << int(PlayAfterRecording::SeekToStart);
    QTest::newRow("unsaved, at the end it rewinds") << int(PlayAfterRecording::AtTheEnd);
    QTest::newRow("saved, closed and opened again") << int(PlayAfterRecording::SavedAndReopened);
}

void PulseSoundDeviceTest::recordingIsHeard()
{
    QFETCH(int, how);
    const QString take = copyOf(m_template, QStringLiteral("heard.wav"));
    const QByteArray before = readFile(take);
    PulseSoundDevice device;
    device.setFileName(take);
    device.open();
    recordWhileHearing(device, tone(700, 300));
    if (QTest::currentTestFailed())
        return;
    const std::int64_t length = device.recordingLength();

    switch (PlayAfterRecording(how)) {
    case PlayAfterRecording::SeekToStart:
        device.seek(0);
        break;
    case PlayAfterRecording::AtTheEnd:
        break;
    case PlayAfterRecording::SavedAndReopened:
        device.save();
        QCOMPARE(device.lastError(), QString());
        device.close();
        QCOMPARE(device.mode(), PlayerMode::NotReady);
        device.open();
        QCOMPARE(device.recordingLength(), length);
        break;
    }

    QList<ToneSegment> heard;
    playAndListen(device, length, kBurstTones, &heard);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(toneSequence(heard) == QList<int>{700}, qPrintable(describe(heard)));
    QVERIFY2(qAbs(toneMilliseconds(heard, 700) - 300) <= kToleranceMs, qPrintable(describe(heard)));
    if (PlayAfterRecording(how) == PlayAfterRecording::SavedAndReopened)
        QCOMPARE(static_cast<std::int64_t>(readSoundFile(take).samples.size()), length);
    else
        QCOMPARE(readFile(take), before); // playing does not save
}

// ---- saving ----

enum class SaveFailure { FileTooLarge, FolderGone };

void PulseSoundDeviceTest::failedSaveKeepsTheOldFile_data()
{
    QTest::addColumn<int>("failure");
    QTest::newRow("the file system refuses the size") << int(SaveFailure::FileTooLarge);
    QTest::newRow("the folder is gone") << int(SaveFailure::FolderGone);
}

void PulseSoundDeviceTest::failedSaveKeepsTheOldFile()
{
    QFETCH(int, failure);
    const QString folder = m_dir.filePath(QStringLiteral("save-%1").arg(failure));
    QVERIFY(QDir().mkpath(folder));
    const QString take = folder + QStringLiteral("/take.wav");
    QVERIFY(writeWav(take, staircase()));
    const QByteArray before = readFile(take);

    // A recording unlike the file: two steps of it, then quiet from the mic.
    PulseSoundDevice device;
    device.setFileName(take);
    device.open();
    device.seek(samplesIn(2 * kStepMs));
    device.record();
    QVERIFY2(device.mode() == PlayerMode::Recording, qPrintable(device.lastError()));
    // More than 200 ms of the mic, however late a busy server starts it.
    QTRY_VERIFY_WITH_TIMEOUT(device.recordingLength() > samplesIn(2 * kStepMs + 200), 10000);
    device.stop();
    QTRY_VERIFY(device.takeComplete());
    const std::int64_t length = device.recordingLength();

    QString message;
    try {
        if (SaveFailure(failure) == SaveFailure::FileTooLarge) {
            // A full disk stops the save half-way.
            corvantis::test::ScopedFileSizeLimit limit(20000);
            QVERIFY(limit.ok());
            device.save();
        } else {
            QVERIFY(QDir(folder).removeRecursively());
            device.save();
        }
        QFAIL("a failed save was not raised");
    } catch (const SaveError& error) {
        message = QString::fromUtf8(error.what());
    }
    QVERIFY2(message.contains(QDir::toNativeSeparators(take)), qPrintable(message));
    QVERIFY2(device.lastError().contains(QDir::toNativeSeparators(take)), qPrintable(device.lastError()));
    if (SaveFailure(failure) == SaveFailure::FileTooLarge) {
        QCOMPARE(readFile(take), before);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("take.wav")});
    } else {
        QVERIFY(!QFileInfo::exists(folder));
    }

    // The recording outlived the failure: once the cause is gone, it saves.
    QCOMPARE(device.mode(), PlayerMode::Stopped);
    QVERIFY(QDir().mkpath(folder));
    device.save();
    QCOMPARE(device.lastError(), QString());
    const SoundFile saved = readSoundFile(take);
    QCOMPARE(static_cast<std::int64_t>(saved.samples.size()), length);
    const QList<ToneSegment> segments = toneSegments(saved.samples, kStairs);
    QVERIFY2(toneSequence(segments) == kStairs.mid(0, 2), qPrintable(describe(segments)));
}

void PulseSoundDeviceTest::saveReplacesAPlantedLink()
{
    // Someone else's file, and a link to it where the recording is saved.
    const QString victim = m_dir.filePath(QStringLiteral("victim.txt"));
    {
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not yours\n");
    }
    const QString take = copyOf(m_stairs, QStringLiteral("linked.wav"));
    PulseSoundDevice device;
    device.setFileName(take);
    device.open();
    QVERIFY(QFile::remove(take));
    QVERIFY(QFile::link(victim, take));

    device.save();
    QCOMPARE(readFile(victim), QByteArray("not yours\n"));
    const QFileInfo saved(take);
    QVERIFY(!saved.isSymLink());
    QCOMPARE(
        saved.permissions()
            & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup | QFileDevice::WriteGroup),
        QFileDevice::Permissions());
    QCOMPARE(static_cast<std::int64_t>(readSoundFile(take).samples.size()), device.recordingLength());
}

// With the output suspended by the server (as a desktop does to an idle
// card), every operation still returns at once: none waits for the server.
void PulseSoundDeviceTest::nothingWaitsForASuspendedOutput()
{
    const auto suspend = [](bool on) {
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"),
                    {QStringLiteral("suspend-sink"), QStringLiteral("speaker"), QString::fromLatin1(on ? "1" : "0")});
        return pactl.waitForFinished(5000) && pactl.exitCode() == 0;
    };
    const QString take = copyOf(m_stairs, QStringLiteral("suspended.wav"));
    PulseSoundDevice device;
    device.setFileName(take);
    device.open();
    device.play();
    QTest::qWait(200);
    device.stop();
    QVERIFY(suspend(true));
    struct Resume {
        std::function<bool(bool)> suspend;
        ~Resume() { suspend(false); }
    } resume{suspend};

    QElapsedTimer clock;
    clock.start();
    device.play();
    QTest::qWait(50);
    device.stop();
    device.close();
    device.open();
    device.record();
    device.stop();
    device.seek(0);
    device.play();
    device.pause();
    device.resume();
    device.stop();
    device.close();
    const qint64 elapsed = clock.elapsed();
    // A wait for the server would last as long as the suspension (seconds).
    QVERIFY2(elapsed < 1500, qPrintable(QStringLiteral("the operations took %1 ms").arg(elapsed)));
}

// A long recording on a busy machine, against parecord on the same input in
// the same run: the recording holds as much as parecord does, every step of
// the sound in its place and at its length.
void PulseSoundDeviceTest::captureKeepsEverySampleUnderLoad()
{
    // Noise: any 10 ms of it tell where they are, unlike a steady tone.
    Samples sound(static_cast<std::size_t>(samplesIn(22000)));
    std::uint32_t state = 12345;
    for (std::int16_t& sample : sound) {
        state = state * 1664525u + 1013904223u;
        sample = static_cast<std::int16_t>(static_cast<int>(state >> 16) % 8000 - 4000);
    }

    MachineLoad load;
    QString error;
    QVERIFY2(load.start(6, 60, &error), qPrintable(error));
    QTest::qWait(1000); // let the load take hold

    const QString take = copyOf(m_template, QStringLiteral("loaded.wav"));
    PulseSoundDevice device;
    device.setFileName(take);
    device.open();
    MicrophoneReference reference(m_dir.filePath(QStringLiteral("parecord.raw")));
    QVERIFY2(reference.start(&error), qPrintable(error));
    device.record();
    QVERIFY2(device.mode() == PlayerMode::Recording, qPrintable(device.lastError()));
    QTRY_VERIFY_WITH_TIMEOUT(device.recordingLength() > 3, 5000);
    QVERIFY2(playIntoSpeaker(sound, &error), qPrintable(error));
    QTest::qWait(300);
    QCOMPARE(device.mode(), PlayerMode::Recording);
    device.stop();
    QTRY_VERIFY(device.takeComplete());
    const Samples heardByParecord = reference.stop();

    const double ours = static_cast<double>(device.recordingLength()) / kRate;
    // Their length when ours had ended; what they heard is compared beyond.
    const double theirs = static_cast<double>(reference.heardAtStop()) / kRate;
    qInfo("captured under load: %.2f s, parecord %.2f s", ours, theirs);
    if (theirs <= 22.0)
        QSKIP("parecord itself lost sound on this machine: there is nothing to judge the recording by");
    QVERIFY2(ours >= theirs * 0.99, qPrintable(QStringLiteral("kept %1 s of parecord's %2 s").arg(ours).arg(theirs)));

    // The same sound as parecord's: found at one offset in it and alike
    // there second by second, so nothing went missing or came twice
    // anywhere in between.
    device.save();
    const Samples ourSound = readSoundFile(take).samples;
    const std::int64_t offset = offsetWithin(ourSound, heardByParecord);
    QVERIFY2(offset >= 0, "the recording is not found in parecord's");
    QVERIFY2(offset + static_cast<std::int64_t>(ourSound.size()) <= static_cast<std::int64_t>(heardByParecord.size()),
             "the recording holds more than parecord heard");
    double worst = 1.0;
    for (std::int64_t at = 0; at + kRate <= static_cast<std::int64_t>(ourSound.size()); at += kRate)
        worst = std::min(worst, correlation(ourSound, at, heardByParecord, offset + at, kRate));
    QVERIFY2(worst > 0.99, qPrintable(QStringLiteral("a second of the recording unlike parecord's: %1").arg(worst)));
}

// ---- without a sound server ----

namespace {

// Gives the device the file and opens it, with a capture failure listener
// that keeps each failure's reason and what it left.
void openListeningForFailures(PulseSoundDevice& device, const QString& file, QStringList& failures,
                              QList<SoundDevice::CaptureLeft>& lefts)
{
    device.setCaptureFailureListener([&failures, &lefts](const QString& reason, SoundDevice::CaptureLeft left) {
        failures << reason;
        lefts << left;
    });
    device.setFileName(file);
    device.open();
}

} // namespace

void PulseSoundDeviceTest::missingSoundServerIsReported()
{
    ScopedEnvironment environment;
    environment.set("PULSE_SERVER", "unix:" + QFile::encodeName(m_dir.filePath(QStringLiteral("nobody/native"))));
    PulseSoundDevice device;
    QStringList failures;
    QList<SoundDevice::CaptureLeft> lefts;
    // The file opens: the sound server is needed only to record and play.
    openListeningForFailures(device, m_stairs, failures, lefts);
    QCOMPARE(device.mode(), PlayerMode::Stopped);
    device.seek(samplesIn(kStepMs) * kStairs.size()); // recording continues the stairs
    device.record();
    // Refused at once (mode Stopped when record() returns) or later (the
    // listener hears it): one way or the other, and only once.
    const bool refusedAtOnce = device.mode() != PlayerMode::Recording;
    spinWhile(device, PlayerMode::Recording, 5000);
    QCOMPARE(device.mode(), PlayerMode::Stopped);
    QTest::qWait(100);
    QCOMPARE(failures.size(), refusedAtOnce ? 0 : 1);
    // The stairs recorded before stay: a take is left.
    if (!refusedAtOnce)
        QCOMPARE(lefts, QList<SoundDevice::CaptureLeft>{SoundDevice::CaptureLeft::Sound});
    // Our words for the user, then the library's reason.
    const QString ours =
        QStringLiteral("No sound input could be opened: is a sound server (PipeWire or PulseAudio) running?");
    QVERIFY2(device.lastError().startsWith(ours) && device.lastError().size() > ours.size() + 3,
             qPrintable(device.lastError()));
    // What was there before the refusal is still there to play and save.
    QCOMPARE(device.recordingLength(), samplesIn(kStepMs) * kStairs.size());
}

enum class ServerLoss { BeforeRecording, WhileRecording, BeforePlaying, WhilePlaying };

void PulseSoundDeviceTest::soundServerGoingAway_data()
{
    QTest::addColumn<int>("when");
    QTest::newRow("before recording") << int(ServerLoss::BeforeRecording);
    QTest::newRow("while recording") << int(ServerLoss::WhileRecording);
    QTest::newRow("before playing") << int(ServerLoss::BeforePlaying);
    QTest::newRow("while playing") << int(ServerLoss::WhilePlaying);
}

void PulseSoundDeviceTest::soundServerGoingAway()
{
    QFETCH(int, when);
    LosableSoundServer server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));

    PulseSoundDevice device;
    QStringList failures;
    QList<SoundDevice::CaptureLeft> lefts;
    openListeningForFailures(device, m_longTone, failures, lefts);
    QCOMPARE(device.mode(), PlayerMode::Stopped);

    switch (ServerLoss(when)) {
    case ServerLoss::BeforeRecording:
        server.kill();
        QTest::qWait(100);
        device.record();
        {
            const bool refusedAtOnce = device.mode() != PlayerMode::Recording;
            spinWhile(device, PlayerMode::Recording, 5000);
            QTest::qWait(100);
            QCOMPARE(failures.size(), refusedAtOnce ? 0 : 1);
            // A new recording from the start, refused before any sound:
            // nothing is left of it.
            if (!refusedAtOnce)
                QCOMPARE(lefts, QList<SoundDevice::CaptureLeft>{SoundDevice::CaptureLeft::Nothing});
            QCOMPARE(device.recordingLength(), std::int64_t(0));
            QVERIFY2(device.lastError().startsWith(QStringLiteral("No sound input could be opened")),
                     qPrintable(device.lastError()));
        }
        break;
    case ServerLoss::WhileRecording:
        device.record();
        QVERIFY2(device.mode() == PlayerMode::Recording, qPrintable(device.lastError()));
        {
            const std::int64_t beforeTheLoss =
                server.killOnceRecorded([&device] { return device.recordingLength(); }, samplesIn(200));
            QVERIFY2(beforeTheLoss >= 0, qPrintable(device.lastError()));
            spinWhile(device, PlayerMode::Recording, 5000);
            // What came before the loss is kept, and the user is told.
            QVERIFY(device.recordingLength() >= beforeTheLoss);
        }
        QTRY_COMPARE(failures.size(), 1);
        QVERIFY2(failures[0].startsWith(QStringLiteral("The sound input was lost while recording")),
                 qPrintable(failures[0]));
        QCOMPARE(lefts, QList<SoundDevice::CaptureLeft>{SoundDevice::CaptureLeft::Sound});
        break;
    case ServerLoss::BeforePlaying:
        server.kill();
        QTest::qWait(100);
        device.play();
        spinWhile(device, PlayerMode::Playing, 5000);
        break;
    case ServerLoss::WhilePlaying:
        device.play();
        QVERIFY2(device.mode() == PlayerMode::Playing, qPrintable(device.lastError()));
        QTest::qWait(300);
        server.kill();
        spinWhile(device, PlayerMode::Playing, 5000);
        break;
    }
    QCOMPARE(device.mode(), PlayerMode::Stopped);
    QVERIFY(!device.lastError().isEmpty());

    // The server comes back: the device reaches it again.
    QVERIFY2(server.start(&error), qPrintable(error));
    const std::int64_t before = device.recordingLength();
    device.record();
    QVERIFY2(device.mode() == PlayerMode::Recording, qPrintable(device.lastError()));
    QTRY_VERIFY2(device.recordingLength() >= before + samplesIn(200), qPrintable(device.lastError()));
    QCOMPARE(device.mode(), PlayerMode::Recording);
    device.stop();
    device.seek(0);
    device.play();
    QVERIFY2(device.mode() == PlayerMode::Playing, qPrintable(device.lastError()));
    device.stop();
    device.close();
    QCOMPARE(device.mode(), PlayerMode::NotReady);
}

// Records and stops in quick succession while the server is behind (stopped
// here, as the server of a loaded machine falls behind): once it catches up,
// the last record records, and nothing is refused because of the streams the
// quick ones asked for.
void PulseSoundDeviceTest::quickRecordsWhileTheServerIsBehind()
{
    LosableSoundServer server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    PulseSoundDevice device;
    QStringList failures;
    device.setCaptureFailureListener([&](const QString& reason, SoundDevice::CaptureLeft) { failures << reason; });
    device.setFileName(copyOf(m_template, QStringLiteral("behind.wav")));
    device.open();
    // Connected first: the burst meets a server that is there, but slow.
    device.record();
    QTRY_VERIFY2(device.recordingLength() > 0, qPrintable(device.lastError()));
    device.stop();

    server.freeze();
    {
        const auto thaw = qScopeGuard([&server] { server.thaw(); });
        for (int i = 0; i < 600; ++i) {
            device.record();
            device.stop();
        }
        device.record();
    }
    const std::int64_t before = device.recordingLength();
    const auto state = [&] {
        return QStringLiteral("mode %1, %2 samples; error: %3; told: %4")
            .arg(int(device.mode()))
            .arg(device.recordingLength() - before)
            .arg(device.lastError(), failures.join(u'|'));
    };
    QTRY_VERIFY2_WITH_TIMEOUT(device.recordingLength() >= before + samplesIn(300) || !failures.isEmpty(),
                              qPrintable(state()), 20000);
    QVERIFY2(failures.isEmpty() && device.mode() == PlayerMode::Recording, qPrintable(state()));
    device.stop();
}

QTEST_GUILESS_MAIN(PulseSoundDeviceTest)
#include "tst_pulsesounddevice.moc"
