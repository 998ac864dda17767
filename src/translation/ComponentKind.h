#pragma once

#include <array>
#include <optional>

class QObject;

namespace corvantis {

// The nine kinds of component whose texts a translation covers. On Qt:
//  - Action: a Command;
//  - TabSheet: a page of a QTabWidget;
//  - Panel: a plain container widget whose name begins with "Pn" or "pn";
//  - Label: QLabel; GroupBox: QGroupBox; RadioButton: QRadioButton;
//    TabControl: QTabWidget; ComboBox: QComboBox;
//  - RadioGroup: our RadioGroup.
// No component is of two kinds: a page of a tab control is a tab sheet
// whatever widget it is, a RadioGroup is not a group box, and a panel is
// none of the other kinds.
enum class ComponentKind { Action, TabSheet, Panel, Label, TabControl, ComboBox, RadioGroup, GroupBox, RadioButton };

using KindOrder = std::array<ComponentKind, 9>;

// The order in which the export asks for a component's kind.
inline constexpr KindOrder kExportKindOrder = {
    ComponentKind::Action,     ComponentKind::TabSheet,   ComponentKind::Panel,
    ComponentKind::Label,      ComponentKind::TabControl, ComponentKind::ComboBox,
    ComponentKind::RadioGroup, ComponentKind::GroupBox,   ComponentKind::RadioButton,
};

// The order in which applying a translation asks for it. As no component is
// of two kinds, both orders find the same kind.
inline constexpr KindOrder kApplyKindOrder = {
    ComponentKind::Action,     ComponentKind::TabSheet,    ComponentKind::Label,
    ComponentKind::Panel,      ComponentKind::RadioButton, ComponentKind::GroupBox,
    ComponentKind::TabControl, ComponentKind::ComboBox,    ComponentKind::RadioGroup,
};

// Whether object is a component of that kind.
bool isOfKind(const QObject& object, ComponentKind kind);

// The first kind in order that object is of; nothing for a component that
// takes no part in translation.
std::optional<ComponentKind> kindOf(const QObject& object, const KindOrder& order);

} // namespace corvantis
