#pragma once

#include "translation/ComponentKind.h"
#include "translation/ComponentTexts.h"

#include <vector>

class QWidget;

namespace corvantis {

// The translatable components of one window, in the order in which they were
// created: a container before what it holds, children in the order their
// parent holds them, and the commands of a CommandTable in table order, at
// the place where the table was created among the window's children.
//
// Walked are the window's own parts only: other windows (menus, dialogs,
// child top-level windows) are passed over with everything in them, and so
// are the inner parts of the controls that are translated as one (a combo
// box, a radio group). The window itself is not one of its components, nor
// is a component without a name that a translation file can use as a key.
//
// Qt keeps a parent's children in creation order until one is raised,
// lowered or moved to another parent; such a child then counts from its new
// place.
class ComponentWalk {
public:
    static std::vector<ComponentTexts> components(QWidget& window, const KindOrder& order);
};

} // namespace corvantis
