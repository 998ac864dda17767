#pragma once

#include "translation/ComponentKind.h"

#include <QString>
#include <QStringList>

class QObject;

namespace corvantis {

// The texts of one translatable component, read and set the same way for
// every kind: its caption, its hint, and for the three list kinds (tab
// control, combo box, radio group) its lines and selected index.
//
// Where each text lives on Qt: an action's caption and hint are the
// Command's, so bound buttons and menu entries follow; a widget's hint is
// its tool tip; a tab sheet's caption is its tab's title; a panel's caption
// is its "caption" property (kPanelCaptionProperty), which a panel that
// shows text displays; a label, radio button, group box and radio group
// show theirs as text or title.
class ComponentTexts {
public:
    static constexpr const char* kPanelCaptionProperty = "caption";

    ComponentTexts(QObject& component, ComponentKind kind) : component_(component), kind_(kind) {}

    ComponentKind kind() const { return kind_; }
    QString name() const;

    // Not for tab controls and combo boxes, which have no caption of their
    // own; for a radio group its title.
    QString caption() const;
    void setCaption(const QString& caption);

    QString hint() const;
    void setHint(const QString& hint);

    // List kinds only: tab titles, combo box items, radio group items.
    QStringList lines() const;
    // Gives the line at index a new text; the number of lines stays.
    void setLine(int index, const QString& text);
    int selectedIndex() const;
    void setSelectedIndex(int index);

private:
    QObject& component_;
    ComponentKind kind_;
};

} // namespace corvantis
