#pragma once

#include <QPoint>
#include <QProcess>
#include <QString>
#include <QTest>

#include <xcb/xcb.h>

namespace corvantis::test {

// Clicks a mouse button at a point of a window with xdotool (XTEST): the
// events go through the server's grabs as a real click does.
inline void clickWithXdotool(xcb_window_t window, int button, QPoint at)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
                   QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"), QString::number(button)});
    QVERIFY(xdotool.waitForFinished(20000));
    QCOMPARE(xdotool.exitCode(), 0);
}

} // namespace corvantis::test
