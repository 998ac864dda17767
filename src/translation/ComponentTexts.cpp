/*
 * Reads and writes a component's texts by switching on the kind it was built with, then casting
 * the held QObject to the class that stores that text for that kind. The casts rely on the kind
 * matching the object's class, so a ComponentTexts must be built with the kind kindOf found for
 * that object. Kinds without a given text read it as empty (or -1 for the selected index) and
 * ignore writes to it.
 */
#include "translation/ComponentTexts.h"

#include "command/Command.h"
#include "translation/RadioGroup.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QVariant>

namespace corvantis {

namespace {

// The tab control that holds sheet, and the sheet's index in it.
std::pair<QTabWidget*, int> tabOf(QObject& sheet)
{
    // Only a widget can be a page of a QTabWidget, so any other object has no tab.
    auto* widget = qobject_cast<QWidget*>(&sheet);
    if (!widget)
        return {nullptr, -1};
    // The loop climbs the whole parent chain, not just the direct parent, and stops at the nearest
    // tab widget. indexOf gives -1 when that tab widget does not hold the sheet as a page.
    for (QObject* up = sheet.parent(); up; up = up->parent())
        if (auto* tabs = qobject_cast<QTabWidget*>(up))
            return {tabs, tabs->indexOf(widget)};
    // No tab widget above the sheet: callers then read an empty caption and drop writes.
    return {nullptr, -1};
}

} // namespace

QString ComponentTexts::name() const
{
    return component_.objectName();
}

QString ComponentTexts::caption() const
{
    switch (kind_) {
    case ComponentKind::Action:
        // An action's caption lives on the Command, so setting it there reaches every button and
        // menu entry bound to that command.
        return static_cast<Command&>(component_).caption();
    case ComponentKind::TabSheet: {
        const auto [tabs, index] = tabOf(component_);
        // A sheet with no tab widget above it, or one that widget does not hold, reads as an empty
        // caption.
        return tabs && index >= 0 ? tabs->tabText(index) : QString();
    }
    case ComponentKind::Panel:
        // An unset dynamic property gives an invalid QVariant, which toString turns into an empty
        // string.
        return component_.property(kPanelCaptionProperty).toString();
    case ComponentKind::Label:
        return static_cast<QLabel&>(component_).text();
    case ComponentKind::GroupBox:
    // RadioGroup derives from QGroupBox, so one cast to QGroupBox serves both kinds.
    case ComponentKind::RadioGroup:
        return static_cast<QGroupBox&>(component_).title();
    case ComponentKind::RadioButton:
        return static_cast<QRadioButton&>(component_).text();
    case ComponentKind::TabControl:
    case ComponentKind::ComboBox:
        // List kinds have no caption of their own and fall through to the empty result.
        break;
    }
    return {};
}

void ComponentTexts::setCaption(const QString& caption)
{
    switch (kind_) {
    case ComponentKind::Action:
        static_cast<Command&>(component_).setCaption(caption);
        break;
    case ComponentKind::TabSheet: {
        const auto [tabs, index] = tabOf(component_);
        if (tabs && index >= 0)
            tabs->setTabText(index, caption);
        break;
    }
    case ComponentKind::Panel:
        // setProperty adds the dynamic property when the panel has none yet.
        component_.setProperty(kPanelCaptionProperty, caption);
        break;
    case ComponentKind::Label:
        static_cast<QLabel&>(component_).setText(caption);
        break;
    case ComponentKind::GroupBox:
    case ComponentKind::RadioGroup:
        static_cast<QGroupBox&>(component_).setTitle(caption);
        break;
    case ComponentKind::RadioButton:
        static_cast<QRadioButton&>(component_).setText(caption);
        break;
    case ComponentKind::TabControl:
    case ComponentKind::ComboBox:
        break;
    }
}

QString ComponentTexts::hint() const
{
    if (kind_ == ComponentKind::Action)
        return static_cast<Command&>(component_).hint();
    // Every kind but Action is a widget, and its hint is its tool tip. For a tab sheet this is the
    // page widget's tool tip, not the tip of its tab.
    return static_cast<QWidget&>(component_).toolTip();
}

void ComponentTexts::setHint(const QString& hint)
{
    if (kind_ == ComponentKind::Action)
        static_cast<Command&>(component_).setHint(hint);
    else
        static_cast<QWidget&>(component_).setToolTip(hint);
}

QStringList ComponentTexts::lines() const
{
    QStringList lines;
    // Kinds other than the three list kinds yield an empty list.
    switch (kind_) {
    case ComponentKind::TabControl: {
        const auto& tabs = static_cast<QTabWidget&>(component_);
        for (int index = 0; index < tabs.count(); ++index)
            lines.append(tabs.tabText(index));
        break;
    }
    case ComponentKind::ComboBox: {
        const auto& box = static_cast<QComboBox&>(component_);
        for (int index = 0; index < box.count(); ++index)
            lines.append(box.itemText(index));
        break;
    }
    case ComponentKind::RadioGroup:
        // The radio group returns the texts of its radio buttons in item order.
        lines = static_cast<RadioGroup&>(component_).items();
        break;
    default:
        break;
    }
    return lines;
}

void ComponentTexts::setLine(int index, const QString& text)
{
    switch (kind_) {
    case ComponentKind::TabControl:
        static_cast<QTabWidget&>(component_).setTabText(index, text);
        break;
    case ComponentKind::ComboBox:
        static_cast<QComboBox&>(component_).setItemText(index, text);
        break;
    case ComponentKind::RadioGroup:
        // RadioGroup ignores an index outside its items.
        static_cast<RadioGroup&>(component_).setItemText(index, text);
        break;
    default:
        break;
    }
}

// QTabWidget and QComboBox report -1 when they hold nothing, and RadioGroup reports -1 when no
// button is ticked. Non-list kinds also give -1.
int ComponentTexts::selectedIndex() const
{
    switch (kind_) {
    case ComponentKind::TabControl:
        return static_cast<QTabWidget&>(component_).currentIndex();
    case ComponentKind::ComboBox:
        return static_cast<QComboBox&>(component_).currentIndex();
    case ComponentKind::RadioGroup:
        return static_cast<RadioGroup&>(component_).currentIndex();
    default:
        return -1;
    }
}

void ComponentTexts::setSelectedIndex(int index)
{
    switch (kind_) {
    case ComponentKind::TabControl:
        static_cast<QTabWidget&>(component_).setCurrentIndex(index);
        break;
    case ComponentKind::ComboBox:
        static_cast<QComboBox&>(component_).setCurrentIndex(index);
        break;
    case ComponentKind::RadioGroup:
        // For a radio group, an index outside its items unticks the ticked button.
        static_cast<RadioGroup&>(component_).setCurrentIndex(index);
        break;
    default:
        break;
    }
}

} // namespace corvantis
