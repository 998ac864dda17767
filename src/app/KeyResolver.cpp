#include "app/KeyResolver.h"

#include "app/PopupMenus.h"
#include "command/Command.h"
#include "command/CommandTable.h"
#include "command/ErrorReporter.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QWidget>

namespace corvantis {

KeyResolver::KeyResolver(QWidget* window, const PopupMenus& menus, const CommandTable& commands,
                         ErrorReporter& reporter, KeyHandler keyHandler, WheelHandler wheelHandler, QObject* parent)
    : QObject(parent),
      window_(window),
      menus_(menus),
      commands_(commands),
      reporter_(reporter),
      keyHandler_(std::move(keyHandler)),
      wheelHandler_(std::move(wheelHandler))
{
}

bool KeyResolver::eventFilter(QObject* watched, QEvent* event)
{
    // Qt offers an unhandled key or wheel event to each parent in turn; we
    // resolve it once, at its first receiver, and hand it on ourselves.
    if (event == delivering_)
        return false;
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::Wheel)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != window_)
        return false;

    if (event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const int delta = wheel->angleDelta().y();
        runReportingErrors(reporter_, [this, delta] { wheelHandler_(delta); });
        deliver(watched, event);
        // Taken here: Qt must not offer it to the parents once more.
        event->accept();
        return true;
    }

    const auto* key = static_cast<QKeyEvent*>(event);
    if (resolve(*key) || reachControl(watched, *key)) {
        event->accept();
        return true;
    }
    bool discarded = false;
    runReportingErrors(reporter_, [&] { discarded = keyHandler_(*key); });
    if (!discarded)
        deliver(watched, event);
    event->accept();
    return true;
}

bool KeyResolver::resolve(const QKeyEvent& event)
{
    const QKeyCombination key = event.keyCombination();
    if (menus_.takeKey(key, reporter_))
        return true;
    Command* command = commands_.firstWithShortcut(key);
    if (!command)
        return false;
    // The key is taken when the command runs, also when its handler fails.
    const bool runs = command->hasHandler() && command->isEnabled();
    runReportingErrors(reporter_, [command] { command->execute(); });
    return runs;
}

bool KeyResolver::reachControl(QObject* receiver, const QKeyEvent& event)
{
    const QKeyCombination key = normalisedKey(event.keyCombination());
    auto* widget = static_cast<QWidget*>(receiver);
    if (key == QKeyCombination(Qt::ShiftModifier, Qt::Key_F10)) {
        // The menu asked for from the keyboard, as the Menu key asks for it:
        // the event goes up from the focused control to the window.
        const QPoint at = widget->rect().center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, widget->mapToGlobal(at), event.modifiers());
        QCoreApplication::sendEvent(widget, &menu);
        return true;
    }
    if (key == QKeyCombination(Qt::ControlModifier, Qt::Key_Space)) {
        auto* box = qobject_cast<QAbstractButton*>(widget);
        if (!box || !box->isCheckable())
            return false;
        if (!event.isAutoRepeat() && box->isEnabled())
            box->click();
        return true;
    }
    return false;
}

void KeyResolver::deliver(QObject* receiver, QEvent* event)
{
    QEvent* outer = delivering_;
    delivering_ = event;
    QCoreApplication::sendEvent(receiver, event);
    delivering_ = outer;
}

} // namespace corvantis
