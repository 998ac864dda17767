// Faults from outside while the recorder runs. Each must leave the learner
// with a working program and no lost take: the sound server dies during a
// recording and comes back; a link is planted at the scratch recording's
// name; the settings file or the translation in force is truncated,
// oversized or noise; the program is told to end (SIGTERM) while recording.

#include "PrivatePulseServer.h"
#include "ScopedEnvironment.h"
#include "TestWindow.h"
#include "XProbe.h"
#include "command/CommandTable.h"
#include "recorder/ActivityColour.h"
#include "recorder/ActivityDisplay.h"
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

#include <cstdio>
#include <limits>

#include <sys/stat.h>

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
        std::vector<xcb_window_t> found;
        const xcb_atom_t wmClass = x.atom("WM_CLASS");
        const auto consider = [&](xcb_window_t window) {
            const auto value = x.property(window, wmClass);
            if (value && value->split('\0').value(1) == "TFormCorvantis") {
                const auto state = x.property32(window, "WM_STATE");
                if (!state.empty() && state.front() == 1)
                    found.push_back(window);
            }
        };
        for (xcb_window_t top : x.children(x.root())) {
            consider(top);
            for (xcb_window_t child : x.children(top))
                consider(child);
        }
        return found.size() == 1 ? found.front() : xcb_window_t{XCB_WINDOW_NONE};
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

private slots:
    void initTestCase() { QVERIFY2(x.isConnected(), "these tests need an X display"); }

    void soundServerKilledWhileRecording()
    {
        PrivatePulseServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        ScopedEnvironment environment;
        environment.set("PULSE_SERVER", QFile::encodeName(server.address()));

        PulseSoundDevice device;
        TestWindow recorder(QStringLiteral("corvantis"), &device);
        recorder.showActive();
        Program& program = recorder.program();

        program.WMUser();
        QTRY_VERIFY(activityIs(recorder, clRed));
        QTRY_VERIFY_WITH_TIMEOUT(device.recordingLength() >= samplesIn(300), 10000);
        server.kill();

        // The learner is told, and the say that follows ends: no hang.
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.reporter.errors.isEmpty(), 10000);
        QVERIFY2(recorder.reporter.errors.first().startsWith(QStringLiteral("The sound input was lost while recording")),
                 qPrintable(recorder.reporter.errors.first()));
        program.WMUser();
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
        program.WMUser();
        QTRY_VERIFY(activityIs(recorder, clRed));
        QTRY_VERIFY_WITH_TIMEOUT(device.recordingLength() >= samplesIn(300), 10000);
        program.WMUser();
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
        program.WMUser();
        QTRY_VERIFY(activityIs(recorder, clRed));
        QTRY_VERIFY_WITH_TIMEOUT(device.recordingLength() >= samplesIn(200), 10000);
        if (duringRecording)
            QVERIFY(plantLink(victim, scratch));
        program.WMUser();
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
