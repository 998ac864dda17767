// The real recorder under a window manager keeps its window where the user
// left it: moved and resized, ended (also while minimised), and started
// again, its frame stands on the same screen pixels; the option ticks come
// back with it.

#include "FormatBytes.h"
#include "RecorderProgram.h"
#include "TestFiles.h"
#include "XProbe.h"

#include <QDir>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTest>

#include <cstring>

using namespace corvantis::test;

namespace {

constexpr int kRecordSize = 1036;

struct StoredSettings {
    QRect bounds;
    int middle = -1;
    int right = -1;
    bool operator==(const StoredSettings&) const = default;
};

char* toString(const StoredSettings& s)
{
    return QTest::toString(QStringLiteral("%1,%2 %3x%4 flags %5 %6")
                               .arg(s.bounds.x())
                               .arg(s.bounds.y())
                               .arg(s.bounds.width())
                               .arg(s.bounds.height())
                               .arg(s.middle)
                               .arg(s.right));
}

// The record a settings file holds; flags -1 when it is not a whole record.
StoredSettings storedSettings(const QString& path)
{
    const QByteArray record = readFile(path);
    StoredSettings stored;
    if (record.size() != kRecordSize)
        return stored;
    std::int32_t values[4];
    std::memcpy(values, record.constData(), sizeof values); // little-endian like the file
    stored.bounds = QRect(values[0], values[1], values[2], values[3]);
    stored.middle = static_cast<unsigned char>(record[1032]);
    stored.right = static_cast<unsigned char>(record[1033]);
    return stored;
}

// The outer frame of a client window on the screen: where xwininfo sees the
// client, widened by the frame extents that the window manager gives it;
// empty when it cannot be told.
QRect frameOnScreen(XProbe& x, xcb_window_t window)
{
    const auto extents = x.property32(window, "_NET_FRAME_EXTENTS"); // left, right, top, bottom
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    if (extents.size() != 4 || !xwininfo.waitForFinished(10000) || xwininfo.exitCode() != 0)
        return {};
    const QString text = QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
    const auto value = [&text](const char* label) {
        const QRegularExpression line(QStringLiteral("^\\s*%1:\\s*(-?\\d+)$").arg(QLatin1String(label)),
                                      QRegularExpression::MultilineOption);
        return line.match(text).captured(1).toInt();
    };
    const QRect client(value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height"));
    return client.marginsAdded(QMargins(int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3])));
}

// Runs xdotool to its end; false when it failed.
bool xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

class RestartTest : public QObject {
    Q_OBJECT

private:
    XProbe x;

private slots:
    void initTestCase() { QVERIFY2(x.isConnected(), "these tests need an X display"); }

    void init() { QVERIFY2(x.windowsOfClass("TFormCorvantis").empty(), "another recorder runs on this desktop"); }

    void frameAndTicksSurviveARestart_data()
    {
        QTest::addColumn<bool>("minimised"); // when the program ends
        QTest::addColumn<char>("middleFlag");
        QTest::addColumn<char>("rightFlag");

        QTest::newRow("ended in its place") << false << char(2) << char(0);
        QTest::newRow("ended minimised") << true << char(0) << char(1);
    }

    void frameAndTicksSurviveARestart()
    {
        QFETCH(bool, minimised);
        QFETCH(char, middleFlag);
        QFETCH(char, rightFlag);
        const int middleTick = middleFlag != 0 ? 1 : 0;
        const int rightTick = rightFlag != 0 ? 1 : 0;

        RecorderInstallation installation;
        QVERIFY(QDir().mkpath(installation.dataFolder()));
        const QRect seeded(100, 120, 230, 130);
        QVERIFY(writeFile(installation.settingsFile(), settingsRecord(seeded, middleFlag, rightFlag)));

        // First run: the window comes where the file says, and the user
        // moves and resizes it.
        QProcess first;
        installation.start(first);
        xcb_window_t window = waitForRecorderWindow(x);
        QVERIFY2(window != XCB_WINDOW_NONE, "the recorder's window did not show");
        QTRY_COMPARE_WITH_TIMEOUT(frameOnScreen(x, window), seeded, 10000);
        const QString id = QString::number(window);
        QVERIFY(xdotool({QStringLiteral("windowsize"), QStringLiteral("--sync"), id, QStringLiteral("300"),
                         QStringLiteral("160")}));
        QVERIFY(xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), id, QStringLiteral("412"),
                         QStringLiteral("287")}));
        const QRect placed = frameOnScreen(x, window);
        QVERIFY2(placed.isValid() && placed.topLeft() != seeded.topLeft() && placed.size() != seeded.size(),
                 qPrintable(QStringLiteral("the window was not moved: %1,%2 %3x%4")
                                .arg(placed.x())
                                .arg(placed.y())
                                .arg(placed.width())
                                .arg(placed.height())));
        if (minimised) {
            QVERIFY(xdotool({QStringLiteral("windowminimize"), QStringLiteral("--sync"), id}));
            QTRY_COMPARE_WITH_TIMEOUT(windowState(x, window), 3u, 10000);
        }
        closeRecorder(x, first);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(storedSettings(installation.settingsFile()), (StoredSettings{placed, middleTick, rightTick}));

        // Second run: the frame stands where it stood, the window shown.
        QProcess second;
        installation.start(second);
        window = waitForRecorderWindow(x);
        QVERIFY2(window != XCB_WINDOW_NONE, "the recorder's window did not show again");
        QTRY_COMPARE_WITH_TIMEOUT(frameOnScreen(x, window), placed, 10000);
        closeRecorder(x, second);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(storedSettings(installation.settingsFile()), (StoredSettings{placed, middleTick, rightTick}));
    }
};

QTEST_GUILESS_MAIN(RestartTest)
#include "tst_restart.moc"
