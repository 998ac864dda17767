/*
 * Decides which ComponentKind a QObject is, mostly by its Qt class. A tab sheet is a widget that
 * is a page of a QTabWidget, and it counts as no other widget kind. A panel is a widget whose name
 * begins with "Pn" or "pn" and that fits no other widget kind. kindOf tries the kinds in the order
 * given and returns the first match, so that order decides for an object that fits several kinds,
 * such as a Command that is also a widget.
 */
#include "translation/ComponentKind.h"

#include "command/Command.h"
#include "translation/RadioGroup.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>

namespace corvantis {

namespace {

// The tab control whose page widget is; nullptr when it is none's.
QTabWidget* tabControlOfPage(const QWidget& widget)
{
    // A QTabWidget keeps its pages in a QStackedWidget of its own.
    auto* stack = qobject_cast<QStackedWidget*>(widget.parentWidget());
    // A widget without a parent, or whose parent is not a QStackedWidget, is no tab page.
    if (!stack)
        return nullptr;
    auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
    // The stack must belong to a QTabWidget that lists the widget as a page. indexOf takes a
    // non-const pointer, which is the only reason for the const_cast; the widget is not changed.
    if (!tabs || tabs->indexOf(const_cast<QWidget*>(&widget)) < 0)
        return nullptr;
    return tabs;
}

bool isTabSheet(const QObject& object)
{
    const auto* widget = qobject_cast<const QWidget*>(&object);
    return widget && tabControlOfPage(*widget);
}

// The widget kinds other than tab sheet and panel, by class alone.
bool isOfWidgetClass(const QObject& object, ComponentKind kind)
{
    switch (kind) {
    case ComponentKind::Label:
        return qobject_cast<const QLabel*>(&object);
    case ComponentKind::TabControl:
        return qobject_cast<const QTabWidget*>(&object);
    case ComponentKind::ComboBox:
        return qobject_cast<const QComboBox*>(&object);
    case ComponentKind::RadioGroup:
        return qobject_cast<const RadioGroup*>(&object);
    case ComponentKind::GroupBox:
        // RadioGroup is excluded so that a radio group is never also matched as a plain GroupBox.
        return qobject_cast<const QGroupBox*>(&object) && !qobject_cast<const RadioGroup*>(&object);
    case ComponentKind::RadioButton:
        return qobject_cast<const QRadioButton*>(&object);
    default:
        return false;
    }
}

// The kinds whose class rules a widget out as a panel.
constexpr ComponentKind kWidgetClassKinds[] = {ComponentKind::Label,    ComponentKind::TabControl,
                                               ComponentKind::ComboBox, ComponentKind::RadioGroup,
                                               ComponentKind::GroupBox, ComponentKind::RadioButton};

bool isPanel(const QObject& object)
{
    if (!object.isWidgetType() || isTabSheet(object))
        return false;
    const QString name = object.objectName();
    // Only these two spellings match: a name starting with "PN" is not a panel.
    if (!name.startsWith(QLatin1String("Pn")) && !name.startsWith(QLatin1String("pn")))
        return false;
    for (ComponentKind kind : kWidgetClassKinds)
        if (isOfWidgetClass(object, kind))
            return false;
    return true;
}

} // namespace

bool isOfKind(const QObject& object, ComponentKind kind)
{
    switch (kind) {
    case ComponentKind::Action:
        return qobject_cast<const Command*>(&object);
    case ComponentKind::TabSheet:
        return isTabSheet(object);
    case ComponentKind::Panel:
        return isPanel(object);
    default:
        // Kinds that isOfWidgetClass does not handle, such as Panel-like names on other classes,
        // come out false here.
        return !isTabSheet(object) && isOfWidgetClass(object, kind);
    }
}

std::optional<ComponentKind> kindOf(const QObject& object, const KindOrder& order)
{
    // Returns nullopt when nothing in order matches, including when order is empty.
    for (ComponentKind kind : order)
        if (isOfKind(object, kind))
            return kind;
    return std::nullopt;
}

} // namespace corvantis
