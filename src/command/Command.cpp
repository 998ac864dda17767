/*
 * Implements the command state: each setter except the shortcut setters emits changed() only when
 * the value really changes, so bound controls refresh only on a real change. Shortcuts are stored
 * normalised, so that the key a user types and the key a command carries compare equal. The same
 * normalised form is turned into the menu text beside a caption.
 */
#include "command/Command.h"

#include <QKeySequence>

namespace corvantis {

Command::Command(const QString& name, QObject* parent) : QObject(parent)
{
    setObjectName(name);
}

void Command::setCaption(const QString& caption)
{
    if (caption_ == caption)
        return;
    caption_ = caption;
    emit changed();
}

void Command::setHint(const QString& hint)
{
    if (hint_ == hint)
        return;
    hint_ = hint;
    emit changed();
}

void Command::setShortcut(QKeyCombination key)
{
    // Stored normalised and announced with changed() even when the key is the same; secondary
    // shortcuts below emit nothing.
    shortcut_ = normalisedKey(key);
    emit changed();
}

void Command::setSecondaryShortcuts(const QList<QKeyCombination>& keys)
{
    secondaryShortcuts_.clear();
    for (QKeyCombination key : keys)
        secondaryShortcuts_.append(normalisedKey(key));
}

bool Command::hasShortcut(QKeyCombination key) const
{
    const QKeyCombination wanted = normalisedKey(key);
    // A default QKeyCombination has the key Qt::Key_unknown, so a command with no primary shortcut
    // never matches that way, not even for a key of Qt::Key_unknown.
    if (shortcut_.key() != Qt::Key_unknown && shortcut_ == wanted)
        return true;
    return secondaryShortcuts_.contains(wanted);
}

void Command::setEnabled(bool enabled)
{
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    emit changed();
}

void Command::setVisible(bool visible)
{
    if (visible_ == visible)
        return;
    visible_ = visible;
    emit changed();
}

void Command::setChecked(bool checked)
{
    if (checked_ == checked)
        return;
    checked_ = checked;
    emit changed();
}

void Command::setHandler(Handler handler)
{
    handler_ = std::move(handler);
}

bool Command::execute()
{
    // A command without a handler disables itself here; setEnabled then emits changed(), so its
    // controls grey out.
    if (!handler_)
        setEnabled(false);
    if (!enabled_)
        return false;
    // The tick flips before the handler runs, so the handler reads the new checked state.
    if (autoCheck_)
        setChecked(!checked_);
    // The handler may replace itself (or the command may be rebound) while it
    // runs; keep our own copy alive for the call.
    const Handler handler = handler_;
    handler();
    return true;
}

QKeyCombination normalisedKey(QKeyCombination key)
{
    Qt::Key code = key.key();
    if (code == Qt::Key_Enter)
        code = Qt::Key_Return;
    // Only Shift, Ctrl and Alt are kept; the keypad and Meta flags are dropped. For example, Ctrl
    // plus the keypad's Enter becomes Ctrl+Return.
    const Qt::KeyboardModifiers modifiers =
        key.keyboardModifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    return QKeyCombination(modifiers, code);
}

QString shortcutText(QKeyCombination key)
{
    if (key.key() == Qt::Key_unknown || key.toCombined() == 0)
        return {};
    QString prefix;
    // The prefixes always come in the order Shift, Ctrl, Alt, whatever order the keys were pressed
    // in; for example Ctrl+Shift+S reads "Shift+Ctrl+S".
    if (key.keyboardModifiers() & Qt::ShiftModifier)
        prefix += QStringLiteral("Shift+");
    if (key.keyboardModifiers() & Qt::ControlModifier)
        prefix += QStringLiteral("Ctrl+");
    if (key.keyboardModifiers() & Qt::AltModifier)
        prefix += QStringLiteral("Alt+");
    switch (key.key()) {
    case Qt::Key_Return:
        return prefix + QStringLiteral("Enter");
    case Qt::Key_Escape:
        return prefix + QStringLiteral("Esc");
    case Qt::Key_PageDown:
        return prefix + QStringLiteral("PgDn");
    case Qt::Key_PageUp:
        return prefix + QStringLiteral("PgUp");
    default:
        return prefix + QKeySequence(key.key()).toString(QKeySequence::PortableText);
    }
}

} // namespace corvantis
