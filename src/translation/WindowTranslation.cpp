/*
 * Writes a window's component texts into a profile file and reads them back onto the components.
 * Both directions take their components from ComponentWalk, each with its own kind order, and use
 * the component name as the key in sections named from the window's object name. A list kind (tab
 * control, combo box, radio group) travels as one value whose lines each end with "/".
 * splitListValue turns that value back into lines through TextLines::split.
 */
#include "translation/WindowTranslation.h"

#include "translation/ComponentWalk.h"
#include "translation/ProfileFile.h"
#include "translation/TextLines.h"

#include <QWidget>

namespace corvantis {

QString WindowTranslation::captionsSection(const QWidget& window)
{
    return window.objectName() + QStringLiteral("_Captions");
}

QString WindowTranslation::hintsSection(const QWidget& window)
{
    return window.objectName() + QStringLiteral("_Hints");
}

bool WindowTranslation::isBlank(const QString& text)
{
    // Every code unit at or below U+0020 counts as blank, so a text of only tabs and spaces is
    // blank.
    for (const QChar c : text)
        if (c.unicode() > 0x20)
            return false;
    return true;
}

QStringList WindowTranslation::splitListValue(const QString& value)
{
    QString text = value;
    // Mapping each "/" to a line break lets TextLines::split drop the empty line after a final
    // break. A "/" inside an item therefore splits it, and a CR or LF already in the value also
    // ends a line.
    text.replace(u'/', u'\n');
    return TextLines::split(text);
}

QString WindowTranslation::joinListValue(const QStringList& lines)
{
    QString value;
    for (const QString& line : lines)
        value += line + QLatin1Char('/');
    return value;
}

bool WindowTranslation::exportTexts(QWidget& window, ProfileFile& file)
{
    const QString captions = captionsSection(window);
    const QString hints = hintsSection(window);
    for (const ComponentTexts& component : ComponentWalk::components(window, kExportKindOrder)) {
        QString caption;
        bool writeCaption = false;
        switch (component.kind()) {
        case ComponentKind::TabControl: {
            const QStringList titles = component.lines();
            caption = joinListValue(titles);
            // The titles are joined only to test them: tabs titled " " and "" are blank together,
            // so no value is written.
            writeCaption = !isBlank(titles.join(QLatin1Char('\n')));
            break;
        }
        case ComponentKind::ComboBox: {
            const QStringList items = component.lines();
            caption = joinListValue(items);
            writeCaption = !items.isEmpty();
            break;
        }
        case ComponentKind::RadioGroup:
            // This is written even when the caption and items are all blank; caption "Mode" with
            // items A and B gives "Mode/A/B/".
            caption = component.caption() + QLatin1Char('/') + joinListValue(component.lines());
            writeCaption = true;
            break;
        default:
            caption = component.caption();
            writeCaption = !isBlank(caption);
            break;
        }
        if (writeCaption && !file.setValue(captions, component.name(), caption))
            return false;
        const QString hint = component.hint();
        if (!isBlank(hint) && !file.setValue(hints, component.name(), hint))
            return false;
    }
    return true;
}

void WindowTranslation::applyTexts(QWidget& window, const ProfileFile& file)
{
    const QString captions = captionsSection(window);
    const QString hints = hintsSection(window);
    for (ComponentTexts& component : ComponentWalk::components(window, kApplyKindOrder)) {
        const QString name = component.name();
        const QString caption = file.value(captions, name);
        if (!caption.isEmpty()) {
            switch (component.kind()) {
            case ComponentKind::TabControl:
            case ComponentKind::ComboBox:
            case ComponentKind::RadioGroup: {
                // The selection is taken before any line changes and set again afterwards, so the
                // same tab or item stays selected.
                const int selected = component.selectedIndex();
                QStringList lines = splitListValue(caption);
                if (component.kind() == ComponentKind::RadioGroup)
                    component.setCaption(lines.takeFirst());
                // On a count mismatch no line changes, so a list is never only partly translated.
                if (lines.size() == component.lines().size())
                    for (int index = 0; index < lines.size(); ++index)
                        component.setLine(index, lines[index]);
                component.setSelectedIndex(selected);
                break;
            }
            default:
                component.setCaption(caption);
                break;
            }
        }
        const QString hint = file.value(hints, name);
        if (!hint.isEmpty())
            component.setHint(hint);
    }
}

} // namespace corvantis
