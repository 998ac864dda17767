// The X11 window services against the real X server and window manager.

#include "NestedFrame.h"
#include "XProbe.h"
#include "platform/X11WindowServices.h"

#include <QWidget>
#include <QtTest>

#include <algorithm>
#include <memory>

using corvantis::WindowId;

class X11WindowServicesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void findsTopLevelWindow_data();
    void findsTopLevelWindow();
    void topmostWindowOfClassWins();
    void bringToFrontActivatesAndRaises();
    void joinTopmostBandSetsStateAbove();

private:
    // A class name no other suite or earlier case uses.
    QByteArray uniqueClass(const char* what)
    {
        // The process id and a counter that is incremented before use make each call unique: with
        // process id 4321, the first uniqueClass("Find") gives "CorvantisServicesTest4321Find1".
        return QByteArray("CorvantisServicesTest")
            .append(QByteArray::number(QCoreApplication::applicationPid()))
            .append(what)
            .append(QByteArray::number(++classCount_));
    }
    // A plain window, shown and taken in by the window manager.
    std::unique_ptr<QWidget> shownWindow(const QByteArray& className);

    // Created once in initTestCase and shared by every case.
    std::unique_ptr<corvantis::X11WindowServices> services_;
    int classCount_ = 0;
};

void X11WindowServicesTest::initTestCase()
{
    services_ = corvantis::X11WindowServices::forApplication();
    QVERIFY2(services_, "the suite needs the xcb platform");
}

std::unique_ptr<QWidget> X11WindowServicesTest::shownWindow(const QByteArray& className)
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QString::fromLatin1(className));
    window->resize(160, 90);
    window->show();
    // Null when the window never gets exposed; callers check for it with QVERIFY.
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    // The class is set only after the window is exposed, so the window manager has already taken
    // it in when the class appears.
    services_->setWindowClass(window->winId(), "corvantis", className);
    return window;
}

// Each value is a place in the window tree or a mapping state in which findTopLevelWindow must
// still find the client window.
enum class WindowState { ReparentedByWindowManager, NeverMapped, HiddenAgain, TwoLevelsDeep };
Q_DECLARE_METATYPE(WindowState)

void X11WindowServicesTest::findsTopLevelWindow_data()
{
    QTest::addColumn<WindowState>("state");
    QTest::newRow("mapped, in a window manager frame") << WindowState::ReparentedByWindowManager;
    QTest::newRow("never mapped") << WindowState::NeverMapped;
    QTest::newRow("hidden after showing") << WindowState::HiddenAgain;
    QTest::newRow("in a frame's wrapper, two levels deep (as KWin)") << WindowState::TwoLevelsDeep;
}

void X11WindowServicesTest::findsTopLevelWindow()
{
    QFETCH(WindowState, state);
    XProbe probe;
    QVERIFY(probe.isConnected());
    const QByteArray className = uniqueClass("Find");

    QWidget window;
    window.resize(160, 90);
    // winId() creates the X window without mapping it, which the NeverMapped row leaves as it is.
    const WindowId id = window.winId();
    services_->setWindowClass(id, "corvantis", className);
    std::unique_ptr<NestedFrame> frame;
    // NestedFrame puts the window inside a wrapper, inside a frame whose parent is the root, so
    // the client window is two levels below the top-level frame.
    if (state == WindowState::TwoLevelsDeep) {
        frame = std::make_unique<NestedFrame>(id);
        QVERIFY(frame->isReady());
        QCOMPARE(probe.parent(id), frame->wrapper());
        QCOMPARE(probe.parent(frame->wrapper()), frame->frame());
        QCOMPARE(probe.parent(frame->frame()), probe.root());
    } else if (state != WindowState::NeverMapped) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The case only means something if the window manager did take the
        // window into a frame of its own.
        QTRY_VERIFY2(probe.parent(id) != probe.root(), "the window manager did not reparent the window");
    }
    if (state == WindowState::HiddenAgain) {
        // Unmapped again but not destroyed; it must still be found by its class.
        window.hide();
        QTRY_VERIFY(!window.isVisible());
    }

    // Another client sees the class once the server has read our request,
    // which a flush does not wait for.
    QTRY_COMPARE(probe.property(id, XCB_ATOM_WM_CLASS),
                 std::optional(QByteArray("corvantis").append('\0').append(className).append('\0')));
    // The result is the client window's own id, never the frame or wrapper around it.
    QCOMPARE(services_->findTopLevelWindow(className), std::optional<WindowId>(id));
    // Only the exact class counts.
    QCOMPARE(services_->findTopLevelWindow(className.toLower()), std::optional<WindowId>());
    // A prefix of the class does not match.
    QCOMPARE(services_->findTopLevelWindow(className.left(className.size() - 1)), std::optional<WindowId>());
    // WM_CLASS holds the instance name before the class; matching the instance "corvantis" finds
    // nothing.
    QCOMPARE(services_->findTopLevelWindow("corvantis"), std::optional<WindowId>());
}

void X11WindowServicesTest::topmostWindowOfClassWins()
{
    XProbe probe;
    QVERIFY(probe.isConnected());
    const QByteArray className = uniqueClass("Stack");
    const auto first = shownWindow(className);
    const auto second = shownWindow(className);
    QVERIFY(first && second);

    // First, then second, then first again, so the lookup follows the stacking order both ways and
    // after a repeated change.
    for (QWidget* top : {first.get(), second.get(), first.get()}) {
        QWidget* below = top == first.get() ? second.get() : first.get();
        services_->bringToFront(top->winId());
        // The window manager restacks at its own pace, hence the retry.
        QTRY_VERIFY(probe.isAbove(top->winId(), below->winId()));
        // Of two windows of one class, the one higher in the stack is returned.
        QCOMPARE(services_->findTopLevelWindow(className), std::optional<WindowId>(top->winId()));
    }
}

void X11WindowServicesTest::bringToFrontActivatesAndRaises()
{
    XProbe probe;
    QVERIFY(probe.isConnected());
    const auto first = shownWindow(uniqueClass("Front"));
    const auto second = shownWindow(uniqueClass("Front"));
    QVERIFY(first && second);

    for (QWidget* window : {first.get(), second.get(), first.get()}) {
        QWidget* other = window == first.get() ? second.get() : first.get();
        services_->bringToFront(window->winId());
        // Activation shows as the active window reported to another client, equal to the client
        // window's id.
        QTRY_COMPARE(probe.activeWindow(), xcb_window_t(window->winId()));
        QTRY_VERIFY(probe.isAbove(window->winId(), other->winId()));
    }
}

void X11WindowServicesTest::joinTopmostBandSetsStateAbove()
{
    XProbe probe;
    QVERIFY(probe.isConnected());
    const xcb_atom_t above = probe.atom("_NET_WM_STATE_ABOVE");
    const auto window = shownWindow(uniqueClass("Band"));
    QVERIFY(window);
    const WindowId id = window->winId();
    const auto state = [&] { return probe.property32(id, "_NET_WM_STATE"); };
    // The state must not hold the atom beforehand, or the case would prove nothing.
    QVERIFY(!std::ranges::count(state(), above));

    services_->joinTopmostBand(id);
    // Exactly one entry, so the atom is not added twice.
    QTRY_COMPARE(std::ranges::count(state(), above), 1);
}

QTEST_MAIN(X11WindowServicesTest)
#include "tst_x11windowservices.moc"
