#pragma once

#include "LoggedProcess.h"

#include <QRegularExpression>
#include <QTest>

#include <xcb/xcb.h>

// A window of another program, run by corvantis-fixture-window: it has the
// given class and logs window messages, mouse buttons and keys it receives.
class FixtureWindow : public LoggedProcess {
public:
    // Starts the window and waits until it exists (and, when mapped, is
    // shown on the screen). id() is 0 when it failed.
    void open(const QString& className, const QStringList& options = {})
    {
        start(QStringLiteral(CORVANTIS_FIXTURE_WINDOW), QStringList{className} + options);
        QTRY_VERIFY_WITH_TIMEOUT(!windowLines().isEmpty(), 20000);
        id_ = windowLines().first().mid(7).toUInt();
    }

    xcb_window_t id() const { return id_; }
    // With --popup: the id of the second, menu-like window; 0 until it shows.
    xcb_window_t popupId() const
    {
        const QStringList found = lines.filter(QRegularExpression(QStringLiteral("^popup \\d+$")));
        return found.isEmpty() ? 0 : found.first().mid(6).toUInt();
    }
    QString idText() const { return QString::number(id_); }

    // What the window received: the lines without its own coming up and
    // its map state.
    QStringList log() const
    {
        QStringList received;
        for (const QString& line : lines) {
            if (!line.startsWith(QLatin1String("window "))
                && !QRegularExpression(QStringLiteral("^popup \\d+$")).match(line).hasMatch()
                && line != QLatin1String("mapped") && line != QLatin1String("unmapped"))
                received << line;
        }
        return received;
    }

private:
    QStringList windowLines() const { return lines.filter(QRegularExpression(QStringLiteral("^window \\d+$"))); }

    xcb_window_t id_ = 0;
};
