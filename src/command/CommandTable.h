#pragma once

#include "command/Command.h"

#include <QObject>
#include <QString>

#include <vector>

namespace corvantis {

// The window's commands, in table order. The order decides which command a
// key reaches when several carry it: only the first is tried.
class CommandTable : public QObject {
    Q_OBJECT
public:
    explicit CommandTable(QObject* parent = nullptr);

    // Appends a new command; the table owns it.
    Command* add(const QString& name);

    // The command of that name; nullptr when there is none.
    Command* find(const QString& name) const;
    // The command of that name, which must exist.
    Command& operator[](const QString& name) const;

    const std::vector<Command*>& commands() const { return commands_; }

    // The first command, in table order, whose primary or secondary shortcut
    // is the key; nullptr when none.
    Command* firstWithShortcut(QKeyCombination key) const;

private:
    std::vector<Command*> commands_;
};

} // namespace corvantis
