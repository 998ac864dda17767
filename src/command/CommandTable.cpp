/*
 * Keeps the window's commands as Qt children of the table and in a vector in the order they were
 * added. Lookups scan that vector in order, so with duplicate names or shortcuts the earliest
 * command wins.
 */
#include "command/CommandTable.h"

#include <stdexcept>

namespace corvantis {

CommandTable::CommandTable(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("TntActionList1"));
}

Command* CommandTable::add(const QString& name)
{
    auto* command = new Command(name, this);
    commands_.push_back(command);
    return command;
}

Command* CommandTable::find(const QString& name) const
{
    for (Command* command : commands_)
        if (command->name() == name)
            return command;
    return nullptr;
}

Command& CommandTable::operator[](const QString& name) const
{
    Command* command = find(name);
    // A missing name throws a logic_error naming it, where find would return nullptr.
    if (!command)
        throw std::logic_error("no command named " + name.toStdString());
    return *command;
}

Command* CommandTable::firstWithShortcut(QKeyCombination key) const
{
    for (Command* command : commands_)
        if (command->hasShortcut(key))
            return command;
    return nullptr;
}

} // namespace corvantis
