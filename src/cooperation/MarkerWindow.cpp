#include "cooperation/MarkerWindow.h"

#include "common/WindowProtocol.h"
#include "platform/WindowServices.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

namespace corvantis {

MarkerWindow::MarkerWindow(const QByteArray& className, const QString& caption, WindowServices& windows)
    // Out of the window manager's hands (override-redirect): no frame or
    // border of its own around the one pixel, never in the task bar or the
    // window switcher, never given the focus, never iconified with the main
    // window, and not kept above other windows.
    : QWidget(nullptr,
              Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(caption);
    setWindowTitle(caption);
    // Disabled: no mouse or keyboard input reaches it.
    setEnabled(false);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The program ends when its main window closes: a marker still shown
    // must not keep it running.
    setAttribute(Qt::WA_QuitOnClose, false);
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);

    // The bottom-right pixel of the primary screen; never moved again.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QPoint corner = screen ? screen->geometry().bottomRight() : QPoint(0, 0);
    setFixedSize(1, 1);
    setGeometry(QRect(corner, QSize(1, 1)));

    windows.setWindowClass(static_cast<WindowId>(winId()), QByteArray(protocol::kInstanceName), className);
}

QByteArray MarkerWindow::middleClassName()
{
    return QByteArray(protocol::kMiddleMarkerClass);
}

QByteArray MarkerWindow::rightClassName()
{
    return QByteArray(protocol::kRightMarkerClass);
}

QString MarkerWindow::middleCaption()
{
    return QStringLiteral("FormCorvantisAutohotkey");
}

QString MarkerWindow::rightCaption()
{
    return QStringLiteral("FormCorvantisAutohotkeyR");
}

void MarkerWindow::follow(bool ticked)
{
    setVisible(ticked);
}

} // namespace corvantis
