// Faults from outside while the recorder runs. Each must leave the learner
// with a working program and no lost take: the sound server dies during a
// recording and comes back; a link is planted at the scratch recording's
// name; the settings file or the translation in force is truncated,
// oversized or noise; the program is told to end (SIGTERM, SIGINT, SIGHUP)
// while recording; a save must reach the disk before it replaces a file.

#include "DropEvents.h"
#include "FileSizeLimit.h"
#include "FormatBytes.h"
#include "LosableSoundServer.h"
#include "ProcessCpuTime.h"
#include "RecorderProgram.h"
#include "ScopedEnvironment.h"
#include "StandIn.h"
#include "TestFiles.h"
#include "TestWindow.h"
#include "XProbe.h"
#include "command/CommandTable.h"
#include "common/WindowProtocol.h"
#include "cooperation/DroppedFiles.h"
#include "cooperation/VideoPlayer.h"
#include "platform/DesktopShell.h"
#include "recorder/Activity.h"
#include "recorder/ActivityDisplay.h"
#include "recorder/RecordSayController.h"
#include "sound/contract/RecordingFormat.h"
#include "sound/pulse/PulseSoundDevice.h"
#include "sound/wav/WavFileReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <QAbstractNativeEventFilter>
#include <QLoggingCategory>
#include <QMimeData>
#include <QScopeGuard>
#include <QWidget>

#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <array>
#include <functional>
#include <utility>

#include <cstdio>
#include <limits>

#include <signal.h>
#include <sys/stat.h>
#include <time.h>

using namespace corvantis;
using namespace corvantis::test;
using recording::samplesIn;

namespace {

void plant(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    QCOMPARE(file.write(content), content.size());
}

std::int64_t samplesInFile(const QString& path)
{
    try {
        return WavFileReader::read(path).size();
    } catch (const std::exception& error) {
        qWarning("%s", error.what());
        return -1;
    }
}

// Puts a symbolic link to target at name in one step, whatever was there:
// made beside it and renamed over it.
bool plantLink(const QString& target, const QString& name)
{
    const QString aside = name + QStringLiteral(".planting");
    return QFile::link(target, aside)
           && std::rename(QFile::encodeName(aside).constData(), QFile::encodeName(name).constData()) == 0;
}

QByteArray noise(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char& byte : bytes)
        byte = static_cast<char>(generator.bounded(256));
    return bytes;
}

// A copy of the real program in a folder of its own, with a runtime folder of
// its own for the scratch recording, and a translations folder to plant in.
class Installation : public RecorderInstallation {
public:
    Installation() { QDir().mkpath(translationsFolder()); }

    QString translationsFolder() const { return dataFolder() + QStringLiteral("/Translations/"); }
    QString currentTranslation() const { return translationsFolder() + QStringLiteral("Current.txt"); }

    // Starts the copy, its errors shown among the test's; with a launcher,
    // as the launcher's last argument.
    void start(QProcess& process, const QStringList& launcher = {}) const
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        RecorderInstallation::start(process, QProcessEnvironment::systemEnvironment(), launcher);
    }
};

// Counts the client messages that reach this process for one window; passes
// every event on.
class ClientMessageCounter final : public QAbstractNativeEventFilter {
public:
    // Messages of type skipped (the window manager's WM_PROTOCOLS) are not
    // counted.
    ClientMessageCounter(xcb_window_t window, xcb_atom_t skipped) : window_(window), skipped_(skipped) {}
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (eventType != "xcb_generic_event_t" || (event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (client->window == window_ && client->type != skipped_)
            ++count;
        return false;
    }
    int count = 0;

private:
    xcb_window_t window_;
    xcb_atom_t skipped_;
};

// Presses a key as the keyboard does (XTEST), into the active window.
void pressKey(const char* key)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(key)});
    QVERIFY(xdotool.waitForFinished(20000));
    QCOMPARE(xdotool.exitCode(), 0);
}

enum class Flood { RecordSay, Junk };

// When the sound server goes away.
enum class LostDuring { Recording, Saying };

// A microphone that a test may take away: a source of its own that hears the
// private desktop's speaker (a remapped source, on PulseAudio and on
// PipeWire's PulseAudio server alike), the default input while the object
// lives. The desktop's own "mic" is where the sound server falls back to
// when it goes; it is the default input again when the object goes.
class Microphone {
public:
    Microphone()
    {
        module_ = pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                         QStringLiteral("master=speaker.monitor"), QStringLiteral("source_name=corvantis-plug-in-mic"),
                         QStringLiteral("source_properties=device.description=PlugInMic")})
                      .trimmed();
        if (!module_.isEmpty())
            pactl({QStringLiteral("set-default-source"), QStringLiteral("corvantis-plug-in-mic")});
    }
    ~Microphone()
    {
        if (!removed_ && !module_.isEmpty())
            pactl({QStringLiteral("unload-module"), module_});
        pactl({QStringLiteral("set-default-source"), QStringLiteral("mic")});
    }
    Microphone(const Microphone&) = delete;
    Microphone& operator=(const Microphone&) = delete;

    bool found() const { return !module_.isEmpty(); }
    // Whether a recording stream records from it.
    static bool isRecordedFrom()
    {
        QString index;
        for (const QString& line :
             pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")}).split(u'\n')) {
            const QStringList fields = line.split(u'\t');
            if (fields.size() >= 2 && fields[1] == QStringLiteral("corvantis-plug-in-mic"))
                index = fields[0];
        }
        for (const QString& line :
             pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")}).split(u'\n')) {
            const QStringList fields = line.split(u'\t');
            if (!index.isEmpty() && fields.size() >= 2 && fields[1] == index)
                return true;
        }
        return false;
    }
    void remove()
    {
        pactl({QStringLiteral("unload-module"), module_});
        removed_ = true;
    }

private:
    static QString pactl(const QStringList& arguments)
    {
        QProcess process;
        process.start(QStringLiteral("pactl"), arguments);
        process.waitForFinished(10000);
        return QString::fromLocal8Bit(process.readAllStandardOutput());
    }

    QString module_;
    bool removed_ = false;
};

// One call that strace logged (-f -y): its name and the file it was about,
// in the order the calls finished.
struct LoggedCall {
    QString name;
    QString file;   // the descriptor's file, or a rename's source
    QString target; // a rename's target
};

// Reads a log of `strace -f -y -e trace=...`. A call that another thread
// interrupted is logged in two parts ("<unfinished ...>", "<... resumed>");
// it counts where it finished.
QList<LoggedCall> readStraceLog(const QString& path)
{
    static const QRegularExpression start(QStringLiteral(R"(^(\d+)\s+(\w+)\()"));
    static const QRegularExpression descriptor(QStringLiteral(R"(^\d+<([^>]*)>)"));
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]*)\""));
    static const QRegularExpression resumed(QStringLiteral(R"(^(\d+)\s+<\.\.\. (\w+) resumed>)"));
    QList<LoggedCall> calls;
    QHash<QString, LoggedCall> unfinished; // by thread id
    QFile log(path);
    if (!log.open(QIODevice::ReadOnly))
        return calls;
    while (!log.atEnd()) {
        const QString line = QString::fromUtf8(log.readLine()).trimmed();
        if (const auto match = resumed.match(line); match.hasMatch()) {
            if (unfinished.contains(match.captured(1)))
                calls.append(unfinished.take(match.captured(1)));
            continue;
        }
        const auto match = start.match(line);
        if (!match.hasMatch())
            continue;
        LoggedCall call{match.captured(2), {}, {}};
        const QString arguments = line.mid(match.capturedEnd());
        if (call.name.startsWith(QStringLiteral("rename"))) {
            auto names = quoted.globalMatch(arguments);
            call.file = names.hasNext() ? names.next().captured(1) : QString();
            call.target = names.hasNext() ? names.next().captured(1) : QString();
        } else if (const auto fd = descriptor.match(arguments); fd.hasMatch()) {
            call.file = fd.captured(1);
        }
        if (line.endsWith(QStringLiteral("<unfinished ...>")))
            unfinished.insert(match.captured(1), call);
        else
            calls.append(call);
    }
    return calls;
}

// What is wrong with how the file at target was saved, by the calls logged:
// empty when it was renamed into place from a file that was written, then
// flushed (fsync or fdatasync), and not written again before the rename.
QString saveOrderProblem(const QList<LoggedCall>& calls, const QString& target)
{
    int renamed = -1;
    for (int i = 0; i < calls.size(); ++i) {
        if (calls[i].name.startsWith(QStringLiteral("rename")) && calls[i].target == target)
            renamed = i;
    }
    if (renamed < 0)
        return QStringLiteral("%1 was not renamed into place").arg(target);
    const QString source = calls[renamed].file;
    int lastWrite = -1;
    int lastFlush = -1;
    for (int i = 0; i < renamed; ++i) {
        if (calls[i].file != source)
            continue;
        if (calls[i].name.contains(QStringLiteral("write")))
            lastWrite = i;
        else if (calls[i].name == QStringLiteral("fsync") || calls[i].name == QStringLiteral("fdatasync"))
            lastFlush = i;
    }
    if (lastWrite < 0)
        return QStringLiteral("%1 was renamed over %2 without a write to it").arg(source, target);
    if (lastFlush < lastWrite)
        return QStringLiteral("%1 was renamed over %2 without a flush after its last write").arg(source, target);
    return {};
}

// Calls back when the watched widget gets the input focus.
class OnFocusIn final : public QObject {
public:
    OnFocusIn(QWidget* watched, std::function<void()> callback) : watched_(watched), callback_(std::move(callback))
    {
        watched_->installEventFilter(this);
    }
    ~OnFocusIn() override { watched_->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            callback_();
        return false;
    }

private:
    QWidget* watched_;
    std::function<void()> callback_;
};
} // namespace

class FaultsTest : public QObject {
    Q_OBJECT

private:
    XProbe x;

    bool activityIs(TestWindow& recorder, Activity activity)
    {
        return recorder.program().activityDisplay().activity() == activity;
    }

    // Shows the recorder and starts a take with the record/say message, as
    // the click helpers send it; true once the activity is red.
    bool startTake(TestWindow& recorder)
    {
        recorder.showActive();
        recorder.program().toggleRecordSay();
        return QTest::qWaitFor([&] { return activityIs(recorder, Activity::Recording); });
    }

    // The recorder's main window as another program finds it: mapped, of
    // class TFormCorvantis; none while there is not exactly one.
    xcb_window_t recorderWindow()
    {
        std::vector<xcb_window_t> shown;
        for (xcb_window_t window : x.windowsOfClass("TFormCorvantis")) {
            if (corvantis::test::isShownByWindowManager(x, window))
                shown.push_back(window);
        }
        return shown.size() == 1 ? shown.front() : xcb_window_t{XCB_WINDOW_NONE};
    }

    // The window of the started recorder once it shows; none when the
    // recorder ends first or shows none within the time.
    xcb_window_t shownRecorderWindow(const QProcess& recorder, int timeoutMs)
    {
        xcb_window_t window = XCB_WINDOW_NONE;
        (void)QTest::qWaitFor(
            [&] {
                window = recorderWindow();
                return window != XCB_WINDOW_NONE || recorder.state() == QProcess::NotRunning;
            },
            timeoutMs);
        return recorder.state() == QProcess::Running ? window : xcb_window_t{XCB_WINDOW_NONE};
    }

    void sendRecordSay(xcb_window_t window)
    {
        x.sendClientMessage(window, x.atom("CORVANTIS_WINDOW_MESSAGE"), 32, {1024, 0, 0});
    }

    void closeAndExpectCleanEnd(QProcess& recorder, xcb_window_t window)
    {
        x.sendClientMessage(window, x.atom("WM_PROTOCOLS"), 32, {x.atom("WM_DELETE_WINDOW"), XCB_CURRENT_TIME, 0});
        QVERIFY(recorder.waitForFinished(30000));
        QCOMPARE(recorder.exitStatus(), QProcess::NormalExit);
        QCOMPARE(recorder.exitCode(), 0);
    }

    // 10,000 client messages that are not message 1024 in every other way:
    // wrong format, other message numbers, other types, random words.
    void sendJunk(xcb_window_t window, int count)
    {
        QRandomGenerator random(1024);
        const xcb_atom_t ours = x.atom("CORVANTIS_WINDOW_MESSAGE");
        const xcb_atom_t unrelated[] = {x.atom("WM_CLASS"), x.atom("_NET_WM_STATE"), x.atom("UTF8_STRING"),
                                        XCB_ATOM_STRING, XCB_ATOM_WM_NAME};
        const auto word = [&random] { return random.generate(); };
        for (int i = 0; i < count; ++i) {
            const std::uint8_t format = std::array<std::uint8_t, 3>{8, 16, 32}[random.bounded(3)];
            switch (i % 4) {
            case 0: // our type in the wrong format, 1024 in its first word
                x.sendClientMessage(window, ours, format == 32 ? 8 : format, {1024, word(), word()});
                break;
            case 1: { // our type and format, another number
                const std::uint32_t numbers[] = {0, 1023, 1025, 0x80000400, 0xFFFFFFFF, word()};
                std::uint32_t number = numbers[random.bounded(6)];
                if (number == protocol::kRecordSayMessage)
                    number = 0;
                x.sendClientMessage(window, ours, 32, {number, word(), word()});
                break;
            }
            case 2: // an atom of something else
                x.sendClientMessage(window, unrelated[random.bounded(5)], format, {1024, word(), word()});
                break;
            default: // a type that names no atom at all, or any word
                x.sendClientMessage(window, 0x7FFF0000u + random.bounded(0xFFFF), format, {word(), word(), word()});
                break;
            }
        }
    }

private slots:
    void initTestCase() { QVERIFY2(x.isConnected(), "these tests need an X display"); }

    // Bursts of messages to the window as other programs could send them.
    // Afterwards the window answers the keyboard; junk changes nothing.
    void recordSayMessageFlood() { messageFlood(Flood::RecordSay); }
    void junkMessageFlood() { messageFlood(Flood::Junk); }

private:
    void messageFlood(Flood flood)
    {
        constexpr int kMessages = 10000;
        PulseSoundDevice device;
        TestWindow recorder(QStringLiteral("corvantis"), &device);
        Program& program = recorder.program();
        const auto window = static_cast<xcb_window_t>(recorder.window().winId());
        // The program receives message 1024 itself; the messages that reach
        // the process are counted before it takes them.
        ClientMessageCounter arrived(window, x.atom("WM_PROTOCOLS"));
        qApp->installNativeEventFilter(&arrived);
        const auto cleanUp = qScopeGuard([&] { qApp->removeNativeEventFilter(&arrived); });
        recorder.showActive();
        // Right of the "Record" button, where the window shows its state.
        const auto shown = [&] { return x.pixel(window, 145, 25); };
        const std::array<int, 3> black{0, 0, 0};
        const std::array<int, 3> red{255, 0, 0};
        QTRY_COMPARE(shown(), black);

        auto& controller = program.controller();
        const auto quiet = [&] {
            return !controller.sayDelayTimer().isRunning() && !controller.delayedPlayTimer().isRunning()
                   && !controller.sayEndTimer().isRunning();
        };
        if (flood == Flood::RecordSay) {
            for (int i = 0; i < kMessages; ++i)
                sendRecordSay(window);
            // Every one arrived and handled to its end (the program hands each
            // to the event loop, which runs them in order), and a say it left
            // pending done.
            QTRY_VERIFY_WITH_TIMEOUT(arrived.count >= kMessages, 300000);
            QCoreApplication::processEvents();
            QTRY_VERIFY_WITH_TIMEOUT(quiet(), 300000);
            pressKey("End");
            QTRY_COMPARE_WITH_TIMEOUT(shown(), black, 10000);
        } else {
            // Qt warns of each message that it does not know: 10,000 lines.
            QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.xcb.warning=false"));
            const auto warnAgain = qScopeGuard([] { QLoggingCategory::setFilterRules({}); });
            sendJunk(window, kMessages);
            QTRY_VERIFY2_WITH_TIMEOUT(arrived.count >= kMessages,
                                      qPrintable(QStringLiteral("%1 messages arrived").arg(arrived.count)), 120000);
            QCoreApplication::processEvents();
            QVERIFY(activityIs(recorder, Activity::Idle));
            QVERIFY(quiet());
            QCOMPARE(device.mode(), PlayerMode::NotReady);
            QVERIFY(!recorder.commands().say.isEnabled());
        }
        // Enter records: were the window still busy with the burst, or had
        // the junk started a recording, it would say instead.
        pressKey("Return");
        QTRY_COMPARE_WITH_TIMEOUT(shown(), red, 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(device.recordingLength() >= samplesIn(100),
                                  qPrintable(QStringLiteral("mode %1, %2; reported: %3")
                                                 .arg(int(device.mode()))
                                                 .arg(device.lastError(), recorder.reporter.errors.join(u'|'))),
                                  10000);
        QVERIFY(activityIs(recorder, Activity::Recording));
        program.commands().stop.execute();
        QVERIFY2(recorder.reporter.errors.isEmpty(), qPrintable(recorder.reporter.errors.join(u'|')));
    }

private slots:
    void soundServerKilled_data()
    {
        QTest::addColumn<LostDuring>("lostDuring");
        QTest::newRow("while recording") << LostDuring::Recording;
        QTest::newRow("while saying") << LostDuring::Saying;
    }

    // The sound server dies in the middle of a take or of a say: the
    // learner is told of a lost recording, what was taken is kept, nothing
    // hangs or spins, and once the server is back the next take records,
    // is said and is saved without a restart of the program.
    void soundServerKilled()
    {
        QFETCH(LostDuring, lostDuring);
        LosableSoundServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));

        PulseSoundDevice device;
        TestWindow recorder(QStringLiteral("corvantis"), &device);
        QVERIFY(startTake(recorder));
        Program& program = recorder.program();
        if (lostDuring == LostDuring::Recording) {
            QVERIFY(server.killOnceRecorded([&device] { return device.recordingLength(); }, samplesIn(300)) >= 0);

            // The learner is told, and the say that follows ends: no hang.
            QTRY_VERIFY_WITH_TIMEOUT(!recorder.reporter.errors.isEmpty(), 10000);
            QVERIFY2(
                recorder.reporter.errors.first().startsWith(QStringLiteral("The sound input was lost while recording")),
                qPrintable(recorder.reporter.errors.first()));
            program.toggleRecordSay();
            QTRY_VERIFY_WITH_TIMEOUT(activityIs(recorder, Activity::Idle), 10000);

            // The take up to the loss is kept: Stop saves it to the scratch
            // file.
            const std::int64_t taken = device.recordingLength();
            QVERIFY(taken >= samplesIn(300));
            program.commands().stop.execute();
            QCOMPARE(samplesInFile(recorder.scratchRecording()), taken);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(device.recordingLength() >= samplesIn(2000), 10000);
            program.toggleRecordSay();
            QTRY_VERIFY_WITH_TIMEOUT(device.mode() == PlayerMode::Playing, 10000);
            server.kill();

            // The say ends: the window turns black, and nothing spins
            // meanwhile (a thread looping on the lost connection would use a
            // whole core).
            QTRY_VERIFY_WITH_TIMEOUT(activityIs(recorder, Activity::Idle), 10000);
            const double cpuBefore = processCpuSeconds();
            QTest::qWait(2000);
            const double cpuUsed = processCpuSeconds() - cpuBefore;
            QVERIFY2(cpuUsed < 1.0, qPrintable(QStringLiteral("%1 s of CPU in 2 s after the loss").arg(cpuUsed)));
            // The learner is told why the say stopped, once.
            QVERIFY2(recorder.reporter.errors.size() == 1
                         && recorder.reporter.errors.first().startsWith(
                             QStringLiteral("The sound output was lost while saying the recording")),
                     qPrintable(recorder.reporter.errors.join(u'|')));
            // The take stays: once the server is back, Say plays it again.
            const std::int64_t taken = device.recordingLength();
            QVERIFY2(server.start(&error), qPrintable(error));
            program.commands().say.execute();
            QTRY_VERIFY_WITH_TIMEOUT(device.mode() == PlayerMode::Playing, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(activityIs(recorder, Activity::Idle), 20000);
            QCOMPARE(device.recordingLength(), taken);
            QCOMPARE(recorder.reporter.errors.size(), 1);
        }

        // The server comes back: the next take records, is said and is
        // saved whole in this run.
        if (lostDuring == LostDuring::Recording)
            QVERIFY2(server.start(&error), qPrintable(error));
        const qsizetype errorsBefore = recorder.reporter.errors.size();
        program.toggleRecordSay();
        QTRY_VERIFY(activityIs(recorder, Activity::Recording));
        QTRY_VERIFY_WITH_TIMEOUT(device.recordingLength() >= samplesIn(300), 10000);
        program.toggleRecordSay();
        QTRY_VERIFY(activityIs(recorder, Activity::Saying));
        QTRY_VERIFY_WITH_TIMEOUT(activityIs(recorder, Activity::Idle), 10000);
        const std::int64_t taken = device.recordingLength();
        program.commands().stop.execute();
        QCOMPARE(samplesInFile(recorder.scratchRecording()), taken);
        QCOMPARE(recorder.reporter.errors.mid(errorsBefore), QStringList());
    }

    void scratchNameIsAPlantedLink_data()
    {
        QTest::addColumn<bool>("duringRecording");
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("before recording, to a file") << false << true;
        QTest::newRow("before recording, dangling") << false << false;
        QTest::newRow("during recording, to a file") << true << true;
        QTest::newRow("during recording, dangling") << true << false;
    }

    void scratchNameIsAPlantedLink()
    {
        QFETCH(bool, duringRecording);
        QFETCH(bool, targetExists);
        QTemporaryDir elsewhere;
        const QString victim = elsewhere.path() + QStringLiteral("/victim");
        if (targetExists)
            plant(victim, "precious");

        PulseSoundDevice device;
        TestWindow recorder(QStringLiteral("corvantis"), &device);
        recorder.showActive();
        Program& program = recorder.program();
        const QString scratch = recorder.scratchRecording();

        if (!duringRecording)
            QVERIFY(plantLink(victim, scratch));
        program.toggleRecordSay();
        QTRY_VERIFY(activityIs(recorder, Activity::Recording));
        QTRY_VERIFY_WITH_TIMEOUT(device.recordingLength() >= samplesIn(200), 10000);
        if (duringRecording)
            QVERIFY(plantLink(victim, scratch));
        program.toggleRecordSay();
        QTRY_VERIFY_WITH_TIMEOUT(activityIs(recorder, Activity::Idle), 10000);
        const std::int64_t taken = device.recordingLength();
        program.commands().stop.execute();

        // Never followed: the target is as it was, and the take is in a file
        // of our own at the name.
        if (targetExists)
            QCOMPARE(readFile(victim), QByteArray("precious"));
        else
            QVERIFY(!QFileInfo::exists(victim));
        const QFileInfo info(scratch);
        QVERIFY(!info.isSymLink());
        QVERIFY(info.isFile());
        QCOMPARE(samplesInFile(scratch), taken);
        QCOMPARE(recorder.reporter.errors, QStringList());
    }

    void brokenFileAtStart_data()
    {
        QTest::addColumn<bool>("isSettings");
        QTest::addColumn<QByteArray>("content");

        const QString tmpFolder = QStringLiteral("/tmp/").leftJustified(500, u' ');
        const QByteArray record = settingsRecord(StoredBounds{100, 80, 230, 150}, 1, 1, tmpFolder);
        QTest::newRow("settings truncated") << true << record.first(700);
        QTest::newRow("settings oversized") << true << record + QByteArray(4 << 20, '\xAB');
        QTest::newRow("settings random") << true << noise(1036, 1);
        const int most = std::numeric_limits<std::int32_t>::max();
        QTest::newRow("settings extreme bounds")
            << true << settingsRecord(StoredBounds{-most - 1, most, most, most}, '\xFF', '\xFF', tmpFolder);

        const QByteArray shipped = readFile(QStringLiteral(CORVANTIS_SOURCE_DIR "/src/translation/shipped/German.txt"));
        QVERIFY(shipped.size() > 100);
        // Cut inside a UTF-16 code unit.
        QTest::newRow("translation truncated") << false << shipped.first(shipped.size() / 2 | 1);
        QString many = QStringLiteral("[FormCorvantis]\r\n");
        for (int i = 0; i < 200000; ++i)
            many += QStringLiteral("BtRecord.Caption=Take %1\r\n").arg(i);
        QTest::newRow("translation oversized") << false << utf16le(many);
        QTest::newRow("translation one huge line")
            << false << utf16le(QStringLiteral("[FormCorvantis]\r\nCaption=") + QString(4 << 20, u'x'));
        QTest::newRow("translation random") << false << noise(256 << 10, 2);
    }

    // The real program starts with the broken file, records on message 1024,
    // ends cleanly and writes a whole settings record; a translation file is
    // left as it was.
    void brokenFileAtStart()
    {
        QFETCH(bool, isSettings);
        QFETCH(QByteArray, content);
        Installation installation;
        const QString planted = isSettings ? installation.settingsFile() : installation.currentTranslation();
        plant(planted, content);

        QProcess recorder;
        installation.start(recorder);
        const xcb_window_t window = shownRecorderWindow(recorder, 30000);
        QVERIFY2(window != XCB_WINDOW_NONE, "the recorder ended or showed no window");

        // A recording begins: its scratch file is made from the template.
        sendRecordSay(window);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(installation.scratch()), 20000);
        sendRecordSay(window);

        closeAndExpectCleanEnd(recorder, window);
        QCOMPARE(QFileInfo(installation.settingsFile()).size(), qint64(1036));
        QVERIFY(!QFileInfo::exists(installation.scratch()));
        if (!isSettings)
            QVERIFY(readFile(planted) == content);
    }

    // A position near the largest the settings record can hold, with a
    // normal size: the real program shows its window, records and says,
    // and writes back a record that the next start reads and shows again.
    void farPositionInSettings_data()
    {
        QTest::addColumn<std::int32_t>("left");
        QTest::addColumn<std::int32_t>("top");
        const std::int32_t most = std::numeric_limits<std::int32_t>::max();
        QTest::newRow("left 2,000,000,000") << std::int32_t(2000000000) << std::int32_t(100);
        // Right and bottom edges (place + size) past the largest int.
        QTest::newRow("left near 2^31") << most - 100 << std::int32_t(100);
        QTest::newRow("top near 2^31") << std::int32_t(100) << most - 100;
        QTest::newRow("left near -2^31") << -most << std::int32_t(100);
    }

    void farPositionInSettings()
    {
        QFETCH(std::int32_t, left);
        QFETCH(std::int32_t, top);
        Installation installation;
        plant(installation.settingsFile(), settingsRecord(StoredBounds{left, top, 230, 150}, 0, 0));
        const auto bounds = [](const QByteArray& record) {
            QList<std::int32_t> values;
            for (int field = 0; field < 4; ++field) {
                std::uint32_t value = 0;
                for (int byte = 0; byte < 4; ++byte)
                    value |= std::uint32_t(std::uint8_t(record[field * 4 + byte])) << (8 * byte);
                values << static_cast<std::int32_t>(value);
            }
            return values;
        };

        QList<std::int32_t> written;
        for (int start = 0; start < 2; ++start) {
            QProcess recorder;
            installation.start(recorder);
            const xcb_window_t window = shownRecorderWindow(recorder, 30000);
            QVERIFY2(window != XCB_WINDOW_NONE, "the recorder ended or showed no window");
            QFile::remove(installation.scratch());
            sendRecordSay(window); // record
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(installation.scratch()), 20000);
            sendRecordSay(window); // say
            closeAndExpectCleanEnd(recorder, window);

            const QByteArray record = readFile(installation.settingsFile());
            QCOMPARE(record.size(), qsizetype(1036));
            const QList<std::int32_t> now = bounds(record);
            QCOMPARE(now.mid(2), (QList<std::int32_t>{230, 150}));
            // What the first run wrote, the second reads and writes again.
            if (start == 1)
                QCOMPARE(now, written);
            written = now;
        }
    }

    // The desktop's microphone goes away in the middle of a take. The sound
    // server moves the recording to the input it falls back to (as it does
    // when a USB microphone is pulled out): nothing hangs, the take goes on
    // and is saved whole.
    void microphoneRemovedWhileRecording()
    {
        Microphone mic;
        QVERIFY2(mic.found(), "no microphone of the test's own: run inside scripts/with-desktop");
        PulseSoundDevice device;
        TestWindow recorder(QStringLiteral("corvantis"), &device);
        QVERIFY(startTake(recorder));
        Program& program = recorder.program();
        QTRY_VERIFY_WITH_TIMEOUT(device.recordingLength() >= samplesIn(300), 10000);
        QVERIFY2(Microphone::isRecordedFrom(), "the take does not record from the microphone that goes");
        mic.remove();
        const std::int64_t atTheLoss = device.recordingLength();
        QTRY_VERIFY2_WITH_TIMEOUT(device.recordingLength() >= atTheLoss + samplesIn(300),
                                  qPrintable(recorder.reporter.errors.join(u'|')), 10000);
        QCOMPARE(device.mode(), PlayerMode::Recording);

        program.toggleRecordSay();
        QTRY_VERIFY_WITH_TIMEOUT(activityIs(recorder, Activity::Idle), 10000);
        const std::int64_t taken = device.recordingLength();
        program.commands().stop.execute();
        QCOMPARE(samplesInFile(recorder.scratchRecording()), taken);
        QCOMPARE(recorder.reporter.errors, QStringList());
    }

    // The runtime folder has no room for the take when Stop saves it: the
    // learner is told, the file there stays whole, nothing is left behind,
    // and the take stays in the recorder until a later Stop can save it.
    void runtimeFolderFullWhenSaving()
    {
        PulseSoundDevice device;
        TestWindow recorder(QStringLiteral("corvantis"), &device);
        QVERIFY(startTake(recorder));
        const QString scratch = recorder.scratchRecording();
        QTRY_VERIFY_WITH_TIMEOUT(device.recordingLength() >= samplesIn(500), 10000);
        std::int64_t taken = 0;
        {
            test::ScopedFileSizeLimit full(4096);
            QVERIFY(full.ok());
            pressKey("End"); // Stop1
            QTRY_VERIFY_WITH_TIMEOUT(!recorder.reporter.errors.isEmpty(), 10000);
            taken = device.recordingLength();
        }
        QCOMPARE(recorder.reporter.errors.size(), 1);
        QVERIFY2(recorder.reporter.errors.first().contains(QDir::toNativeSeparators(scratch)),
                 qPrintable(recorder.reporter.errors.first()));
        QCOMPARE(QFileInfo(scratch).size(), qint64(50)); // still the template, not half a take
        QCOMPARE(QDir(recorder.runtimeFolder()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("CorvantisTemp.wav")});
        QVERIFY(taken >= samplesIn(500));

        pressKey("End");
        QTRY_COMPARE_WITH_TIMEOUT(samplesInFile(scratch), taken, 10000);
        QCOMPARE(recorder.reporter.errors.size(), 1);
    }

    // A record (keypad minus) and a stop (a left click on the coloured
    // area) that both wait in the queue when the record is handled: the stop
    // comes last and wins. The window is black, and the recorder neither
    // records (no capture stream on the sound server) nor touches the take
    // saved before.
    void recordThenStopQueuedTogether()
    {
        PulseSoundDevice device;
        TestWindow recorder(QStringLiteral("corvantis"), &device);
        recorder.showActive();
        Program& program = recorder.program();
        const auto window = static_cast<xcb_window_t>(recorder.window().winId());
        const auto shown = [&] { return x.pixel(window, 145, 25); };
        const std::array<int, 3> black{0, 0, 0};
        const QString scratch = recorder.scratchRecording();

        // A take saved before.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(device.recordingLength() >= samplesIn(300), 10000);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QTRY_COMPARE_WITH_TIMEOUT(shown(), black, 10000);
        // Saved once the end of the take has come in.
        QTRY_VERIFY_WITH_TIMEOUT(device.mode() == PlayerMode::NotReady, 10000);
        const QByteArray take = readFile(scratch);
        QVERIFY(take.size() > 50 + samplesIn(300));

        // The server's account of capture streams, once it is listening: it
        // then reports the clients that come and go (a pactl run here).
        QProcess serverEvents;
        serverEvents.start(QStringLiteral("pactl"), {QStringLiteral("subscribe")});
        QVERIFY(serverEvents.waitForStarted(20000));
        const auto stopEvents = qScopeGuard([&] {
            serverEvents.kill();
            serverEvents.waitForFinished(20000);
        });
        QByteArray events;
        const auto eventsSeen = [&](const QByteArray& kind) {
            events += serverEvents.readAllStandardOutput();
            return events.count(kind);
        };
        const auto clientCame = [&] {
            QProcess client;
            client.setStandardOutputFile(QProcess::nullDevice());
            client.start(QStringLiteral("pactl"), {QStringLiteral("info")});
            client.waitForFinished(20000);
            return eventsSeen("Event 'new' on client #") > 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(clientCame(), 20000);
        const int streamsBefore = device.captureStreamsOpened();
        const qsizetype newBefore = eventsSeen("Event 'new' on source-output");

        QWidget* area = recorder.window().findChild<QWidget*>(QStringLiteral("PnRecord"));
        QVERIFY(area);
        const QPointF inArea(area->width() / 2.0, area->height() - 2.0);
        QVERIFY(area->childAt(inArea.toPoint()) == nullptr); // the bare area, not its button
        // The click comes while the record is being handled: once the
        // record has turned the window red and moved the focus to "Say",
        // before it lets waiting events run again.
        QWidget* say = recorder.window().findChild<QWidget*>(QStringLiteral("BtSay"));
        QVERIFY(say);
        bool clicked = false;
        OnFocusIn clickArea(say, [&] {
            if (std::exchange(clicked, true))
                return;
            QCoreApplication::postEvent(area,
                                        new QMouseEvent(QEvent::MouseButtonPress, inArea, area->mapToGlobal(inArea),
                                                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(area,
                                        new QMouseEvent(QEvent::MouseButtonRelease, inArea, area->mapToGlobal(inArea),
                                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        });
        QWidget* record = recorder.window().findChild<QWidget*>(QStringLiteral("BtRecord"));
        QVERIFY(record);
        record->setFocus();
        QTRY_VERIFY(record->hasFocus());
        QTest::keyClick(record, Qt::Key_Minus, Qt::KeypadModifier);
        QVERIFY(clicked);

        QTRY_COMPARE_WITH_TIMEOUT(shown(), black, 10000);
        // Every stream the recorder asked for is on the server by now (or
        // none was asked for): then none may be there.
        const int asked = device.captureStreamsOpened() - streamsBefore;
        QTRY_VERIFY_WITH_TIMEOUT(eventsSeen("Event 'new' on source-output") - newBefore >= asked, 20000);
        QProcess list;
        list.start(QStringLiteral("pactl"),
                   {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")});
        QVERIFY(list.waitForFinished(20000));
        // Streams of clients (the remapped microphone's own stream aside).
        QStringList clientStreams;
        for (const QString& line : QString::fromLocal8Bit(list.readAllStandardOutput()).split(u'\n')) {
            if (line.contains(QStringLiteral("protocol-native")))
                clientStreams << line;
        }
        QCOMPARE(clientStreams, QStringList());
        QVERIFY2(readFile(scratch) == take, "the take saved before was replaced");
        QVERIFY2(recorder.reporter.errors.isEmpty(), qPrintable(recorder.reporter.errors.join(u'|')));
        QVERIFY(!program.controller().sayDelayTimer().isRunning());
    }

    void droppedNameReachesThePlayerWhole_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("newline") << QByteArray("/media/first line\nsecond line.mkv");
        QTest::newRow("quotes") << QByteArray("/media/it's \"quoted\" `twice`.mkv");
        QTest::newRow("spaces") << QByteArray("/media/  spaced   out  .mkv");
        QTest::newRow("leading dash") << QByteArray("/media/-v --fullscreen.mkv");
        QTest::newRow("shell signs") << QByteArray("/media/$(touch x); a|b&c>d*.mkv");
        QTest::newRow("not UTF-8") << QByteArray("/media/caf\xE9 \xFF\xFE.mkv");
        QTest::newRow("all at once") << QByteArray("/media/-\n'\" $x \xE9\t.mkv");
    }

    // The first dropped file reaches the player as exactly one argument,
    // byte for byte, whatever its name holds.
    void droppedNameReachesThePlayerWhole()
    {
        QFETCH(QByteArray, name);
        QTemporaryDir folder;
        const QString vlc = installStandIn(folder, QStringLiteral("vlc"));
        QVERIFY(!vlc.isEmpty());
        DesktopShell shell;
        VideoPlayer player(shell, {vlc, folder.filePath(QStringLiteral("mpv"))});
        QWidget window;
        DroppedFiles drops(window, player);
        drops.accept(true);

        // As a file manager sends it: a file URL with the bytes of the name.
        const QUrl url = QUrl::fromEncoded("file://" + name.toPercentEncoding("/"), QUrl::StrictMode);
        QVERIFY(url.isValid());
        QVERIFY(dropOnto(window, {url, QUrl::fromLocalFile(QStringLiteral("/media/second.mkv"))}));
        QTRY_VERIFY_WITH_TIMEOUT(!loggedArgumentBytes(vlc).isEmpty(), 20000);
        QCOMPARE(loggedArgumentBytes(vlc).size(), 1);
        // Known fault: the name passes through QUrl::toLocalFile and
        // QProcess as text, so bytes that are not UTF-8 arrive as U+FFFD and
        // the player is given a file that does not exist.
        QEXPECT_FAIL("not UTF-8", "non-UTF-8 bytes are replaced on the way to the player", Continue);
        QEXPECT_FAIL("all at once", "non-UTF-8 bytes are replaced on the way to the player", Continue);
        QCOMPARE(loggedArgumentBytes(vlc), QList<QByteArray>{name});
    }

    void endedBySignalWhileRecording_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM (the session ends)") << int(SIGTERM);
        QTest::newRow("SIGINT (Ctrl+C in its terminal)") << int(SIGINT);
        QTest::newRow("SIGHUP (its terminal closed)") << int(SIGHUP);
    }

    // Told to end while it records, the recorder ends as its close box ends
    // it: exit code 0, the settings record written, no scratch file left.
    void endedBySignalWhileRecording()
    {
        QFETCH(int, signal);
        Installation installation;
        QProcess recorder;
        // Whatever this suite inherited (nohup, a shell that ignores
        // SIGINT in background jobs), the recorder starts with each signal's
        // default action, as from a terminal.
        recorder.setChildProcessModifier([] {
            for (const int each : {SIGTERM, SIGINT, SIGHUP})
                ::signal(each, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
        });
        installation.start(recorder);
        QTRY_VERIFY_WITH_TIMEOUT(recorderWindow() != xcb_window_t{XCB_WINDOW_NONE}, 30000);
        sendRecordSay(recorderWindow());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(installation.scratch()), 20000);

        QCOMPARE(::kill(static_cast<pid_t>(recorder.processId()), signal), 0);
        QVERIFY(recorder.waitForFinished(30000));
        QCOMPARE(recorder.exitStatus(), QProcess::NormalExit);
        QCOMPARE(recorder.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(installation.scratch()));
        QCOMPARE(QFileInfo(installation.settingsFile()).size(), qint64(1036));
    }

    void endedBySignalWhileStarting_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("afterMs"); // after the start; -1: before the program's first line
        const std::pair<int, const char*> kinds[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
        for (const auto& [signal, name] : kinds) {
            QTest::addRow("%s before the first line", name) << signal << -1;
            for (const int afterMs : {0, 30, 100, 300, 1000})
                QTest::addRow("%s at %d ms", name, afterMs) << signal << afterMs;
        }
    }

    // Told to end at any moment of its start, from the first, the recorder
    // ends cleanly with exit code 0 (never by the signal's default action)
    // and the settings file stays whole: as it was, or written anew.
    //
    // The recorder starts with the three signals blocked, so that a signal
    // that comes before its code runs at all (the loader, the sanitizer's
    // start) waits for the program to let it through instead of killing it
    // there, which no program can prevent. One that is pending from before
    // the first line ends the program before it builds anything: the
    // settings file is not even written again.
    void endedBySignalWhileStarting()
    {
        QFETCH(int, signal);
        QFETCH(int, afterMs);
        Installation installation;
        const QString folder = QStringLiteral("/tmp/remembered/");
        const QByteArray planted = settingsRecord(StoredBounds{100, 80, 230, 150}, 0, 0, folder);
        plant(installation.settingsFile(), planted);
        struct stat before {};
        QCOMPARE(::stat(QFile::encodeName(installation.settingsFile()).constData(), &before), 0);
        QProcess recorder;
        recorder.setChildProcessModifier([signal, afterMs] {
            sigset_t ours;
            sigemptyset(&ours);
            for (const int each : {SIGTERM, SIGINT, SIGHUP}) {
                ::signal(each, SIG_DFL);
                sigaddset(&ours, each);
            }
            ::sigprocmask(SIG_SETMASK, &ours, nullptr);
            if (afterMs < 0)
                ::raise(signal); // pending across the exec
        });
        installation.start(recorder);
        QVERIFY(recorder.waitForStarted(20000));
        if (afterMs > 0)
            QTest::qWait(afterMs);
        if (afterMs >= 0)
            QCOMPARE(::kill(static_cast<pid_t>(recorder.processId()), signal), 0);
        QVERIFY2(recorder.waitForFinished(30000), "the recorder did not end");
        QCOMPARE(recorder.exitStatus(), QProcess::NormalExit);
        QCOMPARE(recorder.exitCode(), 0);

        const QByteArray settings = readFile(installation.settingsFile());
        QCOMPARE(settings.size(), planted.size());
        // The remembered folder, which nothing here changes, is still there.
        QCOMPARE(settings.mid(32, 2 * folder.size()), planted.mid(32, 2 * folder.size()));
        // Nor is a half-written file left beside it.
        QCOMPARE(QDir(installation.dataFolder()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("corvantis")});
        QVERIFY(!QFileInfo::exists(installation.scratch()));
        if (afterMs < 0) {
            struct stat after {};
            QCOMPARE(::stat(QFile::encodeName(installation.settingsFile()).constData(), &after), 0);
            QVERIFY2(after.st_ino == before.st_ino, "the settings file was written again");
            QCOMPARE(settings, planted);
        }
    }

    // A save flushes the new file to the disk before it renames it over the
    // old one: otherwise a power cut soon after can leave an empty file where
    // the take or the settings were. Seen from outside, in the system calls
    // of the real program as strace logs them.
    void savesFlushBeforeRename()
    {
        Installation installation;
        QTemporaryDir logFolder;
        const QString log = logFolder.filePath(QStringLiteral("calls.log"));
        // LeakSanitizer cannot work in a traced program: left out there.
        QByteArray sanitizerOptions = qgetenv("ASAN_OPTIONS");
        sanitizerOptions += sanitizerOptions.isEmpty() ? "detect_leaks=0" : ":detect_leaks=0";
        QProcess recorder;
        installation.start(recorder, {QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-qq"),
                                      QStringLiteral("-y"), QStringLiteral("-o"), log, QStringLiteral("-E"),
                                      QStringLiteral("ASAN_OPTIONS=") + QString::fromLocal8Bit(sanitizerOptions),
                                      QStringLiteral("-e"),
                                      QStringLiteral("trace=write,writev,pwrite64,pwritev,fsync,fdatasync,rename,"
                                                     "renameat,renameat2")});
        const xcb_window_t window = shownRecorderWindow(recorder, 60000);
        QVERIFY2(window != XCB_WINDOW_NONE, "the recorder ended or showed no window");

        // A take, stopped with End: Stop saves it over the scratch file,
        // which then is another file at the same name.
        sendRecordSay(window);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(installation.scratch()), 20000);
        struct stat before {};
        QCOMPARE(::stat(QFile::encodeName(installation.scratch()).constData(), &before), 0);
        QProcess activate;
        activate.start(QStringLiteral("xdotool"),
                       {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)});
        QVERIFY(activate.waitForFinished(20000));
        pressKey("End");
        const auto replaced = [&] {
            struct stat now {};
            return ::stat(QFile::encodeName(installation.scratch()).constData(), &now) == 0
                   && now.st_ino != before.st_ino;
        };
        QTRY_VERIFY_WITH_TIMEOUT(replaced(), 20000);
        // Closing saves the settings.
        closeAndExpectCleanEnd(recorder, window);

        const QList<LoggedCall> calls = readStraceLog(log);
        const QString scratchProblem = saveOrderProblem(calls, installation.scratch());
        QVERIFY2(scratchProblem.isEmpty(), qPrintable(scratchProblem));
        const QString settingsProblem = saveOrderProblem(calls, installation.settingsFile());
        QVERIFY2(settingsProblem.isEmpty(), qPrintable(settingsProblem));
    }
};

QTEST_MAIN(FaultsTest)
#include "tst_faults.moc"
