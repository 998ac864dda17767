#include "ui/ColourPanel.h"

#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

namespace corvantis {

void ColourPanel::fillWith(const QColor& colour)
{
    if (fill_ == colour)
        return;
    fill_ = colour;
    update();
}

void ColourPanel::showWhatLiesBeneath()
{
    if (!fill_)
        return;
    fill_.reset();
    update();
}

void ColourPanel::setStateWords(const QString& name, const QString& description)
{
    // Each change is an event for screen readers: only real ones. The
    // description goes first: a reader speaks the new name as it hears it,
    // with the description it knows then, which must be the new state's.
    if (accessibleDescription() != description)
        setAccessibleDescription(description);
    if (accessibleName() != name)
        setAccessibleName(name);
    stateDescription_ = description;
}

bool ColourPanel::event(QEvent* event)
{
    // A tooltip asked for here, or on a panel inside without one of its own.
    if (event->type() == QEvent::ToolTip && !stateDescription_.isEmpty()) {
        const QString hint = toolTip();
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                           hint.isEmpty() ? stateDescription_ : hint + QLatin1Char('\n') + stateDescription_, this);
        return true;
    }
    return QWidget::event(event);
}

void ColourPanel::paintEvent(QPaintEvent* event)
{
    if (!fill_)
        return;
    QPainter painter(this);
    painter.fillRect(event->rect(), *fill_);
}

} // namespace corvantis
