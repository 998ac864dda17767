#pragma once

#include <QKeyCombination>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace corvantis {

// A named action of the window: caption, hint, shortcuts, enabled, visible
// and checked state, and at most one handler. Buttons, check boxes and menu
// entries bound to a command follow its state (signal changed()).
class Command : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void()>;

    explicit Command(const QString& name, QObject* parent = nullptr);

    QString name() const { return objectName(); }

    QString caption() const { return caption_; }
    void setCaption(const QString& caption);
    QString hint() const { return hint_; }
    void setHint(const QString& hint);

    // The primary shortcut, shown beside the caption in menus; empty when none.
    QKeyCombination shortcut() const { return shortcut_; }
    void setShortcut(QKeyCombination key);
    QList<QKeyCombination> secondaryShortcuts() const { return secondaryShortcuts_; }
    void setSecondaryShortcuts(const QList<QKeyCombination>& keys);
    bool hasShortcut(QKeyCombination key) const;

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isVisible() const { return visible_; }
    void setVisible(bool visible);
    bool isChecked() const { return checked_; }
    void setChecked(bool checked);
    bool autoCheck() const { return autoCheck_; }
    void setAutoCheck(bool autoCheck) { autoCheck_ = autoCheck; }

    bool hasHandler() const { return static_cast<bool>(handler_); }
    void setHandler(Handler handler);

    // Runs the command: one without a handler becomes disabled; a disabled
    // one does nothing and the run fails (false); otherwise an auto-check
    // command flips its tick and the handler runs (true). Errors raised by
    // the handler pass to the caller.
    bool execute();

signals:
    void changed();

private:
    QString caption_;
    QString hint_;
    QKeyCombination shortcut_;
    QList<QKeyCombination> secondaryShortcuts_;
    bool enabled_ = true;
    bool visible_ = true;
    bool checked_ = false;
    bool autoCheck_ = false;
    Handler handler_;
};

// The key as commands compare it: the keypad's Enter counts as Enter, and the
// keypad flag is dropped, so that End or Enter match wherever they are typed.
QKeyCombination normalisedKey(QKeyCombination key);

// The text shown for a shortcut beside a menu caption ("Ctrl+S", "Enter").
QString shortcutText(QKeyCombination key);

} // namespace corvantis
