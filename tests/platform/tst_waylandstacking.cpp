// The recorder's window stays above a native Wayland window on KWin's
// Wayland session. What is on top is seen in KWin's own screenshot of the
// screen (org.kde.KWin.ScreenShot2): an X image of a covered X window would
// still show the window's own pixels. The native window is weston's
// simple-shm client; a KWin script lays it over part of the X window and
// makes it the active window. Runs on scripts/with-desktop --desktop kwin
// only.

#include "platform/X11WindowServices.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QWidget>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

#include <memory>

namespace {

const QColor kWindowColour(255, 0, 255);

// A screenshot of a rectangle of the screen, through KWin's D-Bus
// interface; a null image when KWin did not give one.
QImage screenshot(const QRect& area)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return {};
    QDBusInterface kwin(QStringLiteral("org.kde.KWin"), QStringLiteral("/org/kde/KWin/ScreenShot2"),
                        QStringLiteral("org.kde.KWin.ScreenShot2"));
    const QDBusReply<QVariantMap> reply = kwin.call(
        QStringLiteral("CaptureArea"), area.x(), area.y(), uint(area.width()), uint(area.height()),
        QVariantMap{{QStringLiteral("native-resolution"), true}}, QVariant::fromValue(QDBusUnixFileDescriptor(fds[1])));
    ::close(fds[1]);
    QByteArray data;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        data.append(buffer, n);
    ::close(fds[0]);
    if (!reply.isValid())
        return {};
    const QVariantMap results = reply.value();
    const int width = results.value(QStringLiteral("width")).toInt();
    const int height = results.value(QStringLiteral("height")).toInt();
    const int stride = results.value(QStringLiteral("stride")).toInt();
    const auto format = QImage::Format(results.value(QStringLiteral("format")).toInt());
    if (width <= 0 || height <= 0 || data.size() < qsizetype(stride) * height)
        return {};
    return QImage(reinterpret_cast<const uchar*>(data.constData()), width, height, stride, format).copy();
}

// How many pixels of the rectangle inside image have the colour.
int pixelsOf(const QImage& image, const QRect& rect, const QColor& colour)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += image.pixelColor(x, y).rgb() == colour.rgb() ? 1 : 0;
    }
    return count;
}

} // namespace

class WaylandStackingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void keptAboveANativeWaylandWindow_data();
    void keptAboveANativeWaylandWindow();

private:
    bool runKWinScript(const QString& source);
};

void WaylandStackingTest::initTestCase()
{
    if (qgetenv("CORVANTIS_DESKTOP") != "kwin")
        QSKIP("needs KWin's Wayland session: scripts/with-desktop --desktop kwin");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("weston-simple-shm")).isEmpty(),
             "needs weston-simple-shm (scripts/deps desktops)");
    QVERIFY2(!screenshot(QRect(0, 0, 8, 8)).isNull(), "KWin gives no screenshot");
}

bool WaylandStackingTest::runKWinScript(const QString& source)
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/corvantis-kwin-XXXXXX.js"));
    if (!file.open() || file.write(source.toUtf8()) < 0 || !file.flush())
        return false;
    QDBusInterface scripting(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                             QStringLiteral("org.kde.kwin.Scripting"));
    const QString name = QStringLiteral("corvantis-test-%1").arg(QCoreApplication::applicationPid());
    scripting.call(QStringLiteral("unloadScript"), name);
    const QDBusReply<int> id = scripting.call(QStringLiteral("loadScript"), file.fileName(), name);
    if (!id.isValid() || id.value() < 0)
        return false;
    return scripting.call(QStringLiteral("start")).type() != QDBusMessage::ErrorMessage;
}

void WaylandStackingTest::keptAboveANativeWaylandWindow_data()
{
    QTest::addColumn<bool>("keptAbove");
    // Without the recorder's keep-above the native window covers it: this
    // shows that the screenshot sees what is on top.
    QTest::newRow("plain X11 window, covered") << false;
    QTest::newRow("kept above, as the recorder") << true;
}

void WaylandStackingTest::keptAboveANativeWaylandWindow()
{
    QFETCH(bool, keptAbove);
    auto services = corvantis::X11WindowServices::forApplication();
    QVERIFY(services);

    QWidget window;
    window.setWindowTitle(QStringLiteral("stacking test"));
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, kWindowColour);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.setGeometry(200, 150, 240, 180);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (keptAbove)
        services->joinTopmostBand(window.winId());
    const QRect inside(window.mapToGlobal(QPoint(0, 0)), window.size());
    QTRY_COMPARE(pixelsOf(screenshot(inside), QRect(QPoint(0, 0), inside.size()), kWindowColour),
                 inside.width() * inside.height());

    // The native window, laid over the lower right part of ours and made the
    // active one; what it covers beyond ours shows that it is there.
    const QRect beyond(inside.right() + 10, inside.bottom() + 10, 20, 20);
    const QImage desktopBeyond = screenshot(beyond);
    QVERIFY(!desktopBeyond.isNull());
    QProcess native;
    native.start(QStringLiteral("weston-simple-shm"), {});
    QVERIFY(native.waitForStarted());
    const QRect over(inside.center(), QSize(inside.width(), inside.height()));
    const QString script = QStringLiteral(R"(
for (const w of workspace.clientList()) {
    if (w.pid == %1) {
        w.frameGeometry = {x: %2, y: %3, width: %4, height: %5};
        workspace.activeClient = w;
    }
}
)")
                               .arg(native.processId())
                               .arg(over.x())
                               .arg(over.y())
                               .arg(over.width())
                               .arg(over.height());
    // The script finds the window only once KWin has it: run it until the
    // part of the native window outside ours is on the screen.
    QTRY_VERIFY_WITH_TIMEOUT(
        runKWinScript(script) &&
            [&] {
                const QImage shot = screenshot(beyond);
                return !shot.isNull() && shot != desktopBeyond;
            }(),
        20000);

    const QRect shared(inside.center() + QPoint(10, 10), QSize(40, 40));
    const QImage shot = screenshot(shared);
    QVERIFY(!shot.isNull());
    const int ours = pixelsOf(shot, shot.rect(), kWindowColour);
    if (keptAbove)
        QCOMPARE(ours, shot.width() * shot.height());
    else
        QCOMPARE(ours, 0);

    native.terminate();
    native.waitForFinished(5000);
}

QTEST_MAIN(WaylandStackingTest)
#include "tst_waylandstacking.moc"
