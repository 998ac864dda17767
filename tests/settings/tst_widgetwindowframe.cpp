// Outer bounds of a real top-level window under a window manager: set
// before the window is shown and framed, read back while it is minimised,
// also once it has closed.

#include "ui/WidgetWindowFrame.h"

#include <QTest>
#include <QWidget>
#include <QWindow>

using namespace corvantis;

class WidgetWindowFrameTest : public QObject {
    Q_OBJECT
private slots:
    void boundsSetBeforeShowAreOuterBounds_data();
    void boundsSetBeforeShowAreOuterBounds();
};

void WidgetWindowFrameTest::boundsSetBeforeShowAreOuterBounds_data()
{
    QTest::addColumn<QRect>("bounds");
    QTest::newRow("ordinary") << QRect(100, 120, 300, 200);
    QTest::newRow("small") << QRect(40, 50, 150, 90);
}

void WidgetWindowFrameTest::boundsSetBeforeShowAreOuterBounds()
{
    QFETCH(QRect, bounds);

    QWidget window;
    window.resize(194, 95);
    window.move(57, 120);
    // As the main window does: its native window exists before it is shown.
    window.winId();
    WidgetWindowFrame frame(window);
    const WindowFrameAccess access = frame.access();
    access.setFrameGeometry(bounds);

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The window manager frames the window; the client area then gives up the
    // frame's room.
    QTRY_VERIFY(window.frameGeometry() != window.geometry());
    QTRY_COMPARE(window.frameGeometry(), bounds);
    QCOMPARE(access.frameGeometry(), bounds);

    // Minimised, the window keeps the bounds it gets back when restored.
    window.showMinimized();
    QTRY_COMPARE(window.windowHandle()->windowState(), Qt::WindowMinimized);
    QCOMPARE(access.frameGeometry(), bounds);
    // The settings read it at shutdown, once the window has closed.
    window.close();
    QCOMPARE(access.frameGeometry(), bounds);
}

QTEST_MAIN(WidgetWindowFrameTest)
#include "tst_widgetwindowframe.moc"
