/*
 * Collects a window's translatable components by a depth-first walk over QObject children,
 * recording each object before its children. A container therefore precedes its contents. A
 * CommandTable is replaced by its commands in table order. Objects are kept only when their name
 * is a storable key and kindOf finds a kind for them.
 */
#include "translation/ComponentWalk.h"

#include "command/CommandTable.h"
#include "translation/ProfileFile.h"
#include "translation/RadioGroup.h"

#include <QComboBox>
#include <QWidget>

namespace corvantis {

namespace {

void visit(QObject& object, const KindOrder& order, std::vector<ComponentTexts>& found)
{
    // components starts at the window's children, so the window itself never meets this test. Only
    // other windows are cut off here.
    if (object.isWidgetType() && static_cast<QWidget&>(object).isWindow())
        return;
    if (auto* table = qobject_cast<CommandTable*>(&object)) {
        for (Command* command : table->commands())
            if (ProfileFile::isStorableKey(command->name()))
                found.emplace_back(*command, ComponentKind::Action);
        // The table itself is not recorded and its children are not walked.
        return;
    }
    // A translation finds a component by its name; one without a name that
    // can serve as a key cannot be translated.
    if (ProfileFile::isStorableKey(object.objectName()))
        if (const std::optional<ComponentKind> kind = kindOf(object, order))
            found.emplace_back(object, *kind);
    // Their items are read as lines, so inner widgets such as the radio buttons are not recorded
    // separately.
    if (qobject_cast<QComboBox*>(&object) || qobject_cast<RadioGroup*>(&object))
        return;
    for (QObject* child : object.children())
        visit(*child, order, found);
}

} // namespace

std::vector<ComponentTexts> ComponentWalk::components(QWidget& window, const KindOrder& order)
{
    std::vector<ComponentTexts> found;
    for (QObject* child : window.children())
        visit(*child, order, found);
    return found;
}

} // namespace corvantis
