// Faults from outside while the recorder runs. Each must leave the learner
// with a working program and no lost take: the sound server dies during a
// recording and comes back; a link is planted at the scratch recording's
// name; the settings file or the translation in force is truncated,
// oversized or noise; the program is told to end (SIGTERM) while recording.

#include "DropEvents.h"
#include "FileSizeLimit.h"
#include "LosableSoundServer.h"
#include "RecorderProgram.h"
#include "ScopedEnvironment.h"
#include "TestWindow.h"
#include "XProbe.h"
#include "command/CommandTable.h"
#include "common/WindowProtocol.h"
#include "cooperation/DroppedFiles.h"
#include "cooperation/VideoPlayer.h"
#include "platform/DesktopShell.h"
#include "platform/WindowMessageFilter.h"
#include "recorder/ActivityColour.h"
#include "recorder/ActivityDisplay.h"
#include "recorder/RecordSayController.h"
#include "sound/PulseSoundDevice.h"
#include "sound/RecordingFormat.h"
#include "sound/WavFileReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <QAbstractNativeEventFilter>
#include <QLoggingCategory>
#include <QMimeData>
#include <QScopeGuard>
#include <QWidget>

#include <QDropEvent>

#include <array>

#include <cstdio>
#include <limits>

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

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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

QByteArray settingsRecord(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                          char flags)
{
    QByteArray record(1036, '\0');
    const std::int32_t bounds[] = {left, top, width, height};
    for (int field = 0; field < 4; ++field) {
        const auto value = static_cast<std::uint32_t>(bounds[field]);
        for (int byte = 0; byte < 4; ++byte)
            record[field * 4 + byte] = static_cast<char>((value >> (8 * byte)) & 0xFF);
    }
    const QString folder = QStringLiteral("/tmp/");
    for (int i = 0; i < 500; ++i) {
        const char16_t unit = i < folder.size() ? folder[i].unicode() : u' ';
        record[32 + 2 * i] = static_cast<char>(unit & 0xFF);
        record[33 + 2 * i] = static_cast<char>(unit >> 8);
    }
    record[1032] = flags;
    record[1033] = flags;
    return record;
}

QByteArray noise(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char& byte : bytes)
        byte = static_cast<char>(generator.bounded(256));
    return bytes;
}

QByteArray utf16le(const QString& text)
{
    QByteArray bytes("\xFF\xFE");
    for (const QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

// A copy of the real program in a folder of its own, with a runtime folder of
// its own for the scratch recording.
class Installation {
public:
    Installation()
    {
        program = programFolder.path() + QStringLiteral("/corvantis");
        QFile::copy(QStringLiteral(CORVANTIS_BIN_DIR "/corvantis"), program);
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ::chmod(QFile::encodeName(runtimeFolder.path()).constData(), 0700);
        QDir().mkpath(translationsFolder());
    }

    QString dataFolder() const { return programFolder.path() + QStringLiteral("/corvantis_Files/"); }
    QString translationsFolder() const { return dataFolder() + QStringLiteral("Translations/"); }
    QString settingsFile() const { return dataFolder() + QStringLiteral("corvantis"); }
    QString currentTranslation() const { return translationsFolder() + QStringLiteral("Current.txt"); }
    QString scratch() const { return runtimeFolder.path() + QStringLiteral("/CorvantisTemp.wav"); }

    void start(QProcess& process) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder.path());
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, {});
    }

    QTemporaryDir programFolder;
    QTemporaryDir runtimeFolder;
    QString program;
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

// CPU time this process has used, in seconds.
double processCpuSeconds()
{
    timespec used{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

// The private desktop's microphone: a remapped source "mic" of the sound
// server, which a test may take away and which is put back, as it was and
// again the default input, when the object goes.
class Microphone {
public:
    Microphone()
    {
        for (const QString& line : pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")})
                                       .split(u'\n')) {
            const QStringList fields = line.split(u'\t');
            if (fields.size() >= 3 && fields[1] == QStringLiteral("module-remap-source")
                && fields[2].contains(QStringLiteral("source_name=mic"))) {
                module_ = fields[0];
                arguments_ = fields[2].split(u' ', Qt::SkipEmptyParts);
            }
        }
    }
    ~Microphone()
    {
        if (removed_) {
            pactl(QStringList{QStringLiteral("load-module"), QStringLiteral("module-remap-source")} + arguments_);
            pactl({QStringLiteral("set-default-source"), QStringLiteral("mic")});
        }
    }
    Microphone(const Microphone&) = delete;
    Microphone& operator=(const Microphone&) = delete;

    bool found() const { return !module_.isEmpty(); }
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
    QStringList arguments_;
    bool removed_ = false;
};


// The argument vector that the stand-in at path logged, as bytes; empty
// until it has run.
QList<QByteArray> loggedArguments(const QString& standInPath)
{
    QFile log(standInPath + QStringLiteral(".log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    const int count = log.readLine().trimmed().toInt();
    QList<QByteArray> parts = log.readAll().split('\0');
    parts.removeLast(); // after the last NUL
    return parts.size() == count ? parts : QList<QByteArray>{"<bad log>"};
}

} // namespace

class FaultsTest : public QObject {
    Q_OBJECT

private:
    XProbe x;

    bool activityIs(TestWindow& recorder, const QColor& colour)
    {
        return recorder.program().activityDisplay().activityColour() == colour;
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
        // As main() receives message 1024, and counting the handled ones.
        int handled = 0;
        WindowMessageFilter messages(X11WindowServices::applicationConnection(), window);
        messages.setHandler(protocol::kRecordSayMessage, [&](const WindowMessage&) {
            program.toggleRecordSay();
            ++handled;
        });
        qApp->installNativeEventFilter(&messages);
        ClientMessageCounter arrived(window, x.atom("WM_PROTOCOLS"));
        qApp->installNativeEventFilter(&arrived);
        const auto cleanUp = qScopeGuard([&] {
            qApp->removeNativeEventFilter(&arrived);
            qApp->removeNativeEventFilter(&messages);
        });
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
            // Every one handled to its end, and a say it left pending done.
            QTRY_VERIFY_WITH_TIMEOUT(handled == kMessages && quiet(), 300000);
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
            QCOMPARE(handled, 0);
            QVERIFY(activityIs(recorder, clBlack));
            QVERIFY(quiet());
            QCOMPARE(device.mode(), PlayerMode::NotReady);
            QVERIFY(!recorder.command("Say1").isEnabled());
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
        QVERIFY(activityIs(recorder, clRed));
        program.commands()[QStringLiteral("Stop1")].execute();
        QCOMPARE(recorder.reporter.errors, QStringList());
    }

private slots:
    void soundServerKilledWhileRecording()
    {
        LosableSoundServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));

        PulseSoundDevice device;
        TestWindow recorder(QStringLiteral("corvantis"), &device);
        recorder.showActive();
        Program& program = recorder.program();

        program.toggleRecordSay();
        QTRY_VERIFY(activityIs(recorder, clRed));
        QVERIFY(server.killOnceRecorded([&device] { return device.recordingLength(); }, samplesIn(300)) >= 0);

        // The learner is told, and the say that follows ends: no hang.
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.reporter.errors.isEmpty(), 10000);
        QVERIFY2(recorder.reporter.errors.first().startsWith(QStringLiteral("The sound input was lost while recording")),
                 qPrintable(recorder.reporter.errors.first()));
        program.toggleRecordSay();
        QTRY_VERIFY_WITH_TIMEOUT(activityIs(recorder, clBlack), 10000);

        // The take up to the loss is kept: Stop saves it to the scratch file.
        const std::int64_t taken = device.recordingLength();
        QVERIFY(taken >= samplesIn(300));
        program.commands()[QStringLiteral("Stop1")].execute();
        QCOMPARE(samplesInFile(recorder.scratchRecording()), taken);

        // The server comes back: the next take records and plays without a
        // restart of the program.
        QVERIFY2(server.start(&error), qPrintable(error));
        const qsizetype errorsBefore = recorder.reporter.errors.size();
        program.toggleRecordSay();
        QTRY_VERIFY(activityIs(recorder, clRed));
        QTRY_VERIFY_WITH_TIMEOUT(device.recordingLength() >= samplesIn(300), 10000);
        program.toggleRecordSay();
        QTRY_VERIFY(activityIs(recorder, clGreen));
        QTRY_VERIFY_WITH_TIMEOUT(activityIs(recorder, clBlack), 10000);
        const std::int64_t second = device.recordingLength();
        program.commands()[QStringLiteral("Stop1")].execute();
        QCOMPARE(samplesInFile(recorder.scratchRecording()), second);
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
        QTRY_VERIFY(activityIs(recorder, clRed));
        QTRY_VERIFY_WITH_TIMEOUT(device.recordingLength() >= samplesIn(200), 10000);
        if (duringRecording)
            QVERIFY(plantLink(victim, scratch));
        program.toggleRecordSay();
        QTRY_VERIFY_WITH_TIMEOUT(activityIs(recorder, clBlack), 10000);
        const std::int64_t taken = device.recordingLength();
        program.commands()[QStringLiteral("Stop1")].execute();

        // Never followed: the target is as it was, and the take is in a file
        // of our own at the name.
        if (targetExists)
            QCOMPARE(contentOf(victim), QByteArray("precious"));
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

        const QByteArray record = settingsRecord(100, 80, 230, 150, 1);
        QTest::newRow("settings truncated") << true << record.first(700);
        QTest::newRow("settings oversized") << true << record + QByteArray(4 << 20, '\xAB');
        QTest::newRow("settings random") << true << noise(1036, 1);
        const int most = std::numeric_limits<std::int32_t>::max();
        QTest::newRow("settings extreme bounds") << true << settingsRecord(-most - 1, most, most, most, '\xFF');

        const QByteArray shipped = contentOf(QStringLiteral(CORVANTIS_SOURCE_DIR "/src/translation/shipped/German.txt"));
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
        QTRY_VERIFY_WITH_TIMEOUT(recorderWindow() != xcb_window_t{XCB_WINDOW_NONE} || recorder.state() == QProcess::NotRunning,
                                 30000);
        QCOMPARE(recorder.state(), QProcess::Running);
        const xcb_window_t window = recorderWindow();

        // A recording begins: its scratch file is made from the template.
        sendRecordSay(window);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(installation.scratch()), 20000);
        sendRecordSay(window);

        closeAndExpectCleanEnd(recorder, window);
        QCOMPARE(QFileInfo(installation.settingsFile()).size(), qint64(1036));
        QVERIFY(!QFileInfo::exists(installation.scratch()));
        if (!isSettings)
            QVERIFY(contentOf(planted) == content);
    }

    void soundServerKilledWhileSaying()
    {
        LosableSoundServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));

        PulseSoundDevice device;
        TestWindow recorder(QStringLiteral("corvantis"), &device);
        recorder.showActive();
        Program& program = recorder.program();

        program.toggleRecordSay();
        QTRY_VERIFY(activityIs(recorder, clRed));
        QTRY_VERIFY_WITH_TIMEOUT(device.recordingLength() >= samplesIn(2000), 10000);
        program.toggleRecordSay();
        QTRY_VERIFY_WITH_TIMEOUT(device.mode() == PlayerMode::Playing, 10000);
        server.kill();

        // The say ends: the window turns black, and nothing spins meanwhile
        // (a thread looping on the lost connection would use a whole core).
        QTRY_VERIFY_WITH_TIMEOUT(activityIs(recorder, clBlack), 10000);
        const double cpuBefore = processCpuSeconds();
        QTest::qWait(2000);
        const double cpuUsed = processCpuSeconds() - cpuBefore;
        QVERIFY2(cpuUsed < 1.0, qPrintable(QStringLiteral("%1 s of CPU in 2 s after the loss").arg(cpuUsed)));

        // The server comes back: record and say work again in this run.
        QVERIFY2(server.start(&error), qPrintable(error));
        const qsizetype errorsBefore = recorder.reporter.errors.size();
        program.toggleRecordSay();
        QTRY_VERIFY(activityIs(recorder, clRed));
        QTRY_VERIFY_WITH_TIMEOUT(device.recordingLength() >= samplesIn(300), 10000);
        program.toggleRecordSay();
        QTRY_VERIFY_WITH_TIMEOUT(device.mode() == PlayerMode::Playing, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(activityIs(recorder, clBlack), 10000);
        const std::int64_t taken = device.recordingLength();
        program.commands()[QStringLiteral("Stop1")].execute();
        QCOMPARE(samplesInFile(recorder.scratchRecording()), taken);
        QCOMPARE(recorder.reporter.errors.mid(errorsBefore), QStringList());
    }

    // The desktop's microphone goes away in the middle of a take. The sound
    // server moves the recording to the input it falls back to (as it does
    // when a USB microphone is pulled out): nothing hangs, the take goes on
    // and is saved whole.
    void microphoneRemovedWhileRecording()
    {
        Microphone mic;
        QVERIFY2(mic.found(), "no source \"mic\": run inside scripts/with-desktop");
        PulseSoundDevice device;
        TestWindow recorder(QStringLiteral("corvantis"), &device);
        recorder.showActive();
        Program& program = recorder.program();

        program.toggleRecordSay();
        QTRY_VERIFY(activityIs(recorder, clRed));
        QTRY_VERIFY_WITH_TIMEOUT(device.recordingLength() >= samplesIn(300), 10000);
        mic.remove();
        const std::int64_t atTheLoss = device.recordingLength();
        QTRY_VERIFY2_WITH_TIMEOUT(device.recordingLength() >= atTheLoss + samplesIn(300),
                                  qPrintable(recorder.reporter.errors.join(u'|')), 10000);
        QCOMPARE(device.mode(), PlayerMode::Recording);

        program.toggleRecordSay();
        QTRY_VERIFY_WITH_TIMEOUT(activityIs(recorder, clBlack), 10000);
        const std::int64_t taken = device.recordingLength();
        program.commands()[QStringLiteral("Stop1")].execute();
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
        recorder.showActive();
        Program& program = recorder.program();
        const QString scratch = recorder.scratchRecording();

        program.toggleRecordSay();
        QTRY_VERIFY(activityIs(recorder, clRed));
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
        const QString vlc = folder.filePath(QStringLiteral("vlc"));
        QVERIFY(QFile::copy(QStringLiteral(CORVANTIS_SOURCE_DIR "/tests/cooperation/fixtures/log-arguments"), vlc));
        QVERIFY(QFile::setPermissions(vlc, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        DesktopShell shell;
        VideoPlayer player(shell, {vlc, folder.filePath(QStringLiteral("mpv"))});
        QWidget window;
        DroppedFiles drops(window, player);
        drops.accept(true);

        // As a file manager sends it: a file URL with the bytes of the name.
        const QUrl url = QUrl::fromEncoded("file://" + name.toPercentEncoding("/"), QUrl::StrictMode);
        QVERIFY(url.isValid());
        QVERIFY(dropOnto(window, {url, QUrl::fromLocalFile(QStringLiteral("/media/second.mkv"))}));
        QTRY_VERIFY_WITH_TIMEOUT(!loggedArguments(vlc).isEmpty(), 20000);
        QCOMPARE(loggedArguments(vlc).size(), 1);
        // Known fault: the name passes through QUrl::toLocalFile and
        // QProcess as text, so bytes that are not UTF-8 arrive as U+FFFD and
        // the player is given a file that does not exist.
        QEXPECT_FAIL("not UTF-8", "non-UTF-8 bytes are replaced on the way to the player", Continue);
        QEXPECT_FAIL("all at once", "non-UTF-8 bytes are replaced on the way to the player", Continue);
        QCOMPARE(loggedArguments(vlc), QList<QByteArray>{name});
    }

    void terminatedWhileRecording()
    {
        Installation installation;
        QProcess recorder;
        installation.start(recorder);
        QTRY_VERIFY_WITH_TIMEOUT(recorderWindow() != xcb_window_t{XCB_WINDOW_NONE}, 30000);
        sendRecordSay(recorderWindow());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(installation.scratch()), 20000);

        recorder.terminate(); // SIGTERM
        QVERIFY(recorder.waitForFinished(30000));
        QCOMPARE(recorder.exitStatus(), QProcess::NormalExit);
        QCOMPARE(recorder.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(installation.scratch()));
        QCOMPARE(QFileInfo(installation.settingsFile()).size(), qint64(1036));
    }
};

QTEST_MAIN(FaultsTest)
#include "tst_faults.moc"
