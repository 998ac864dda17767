#include "ui/ColourPanel.h"

#include <QPainter>
#include <QPaintEvent>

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

void ColourPanel::paintEvent(QPaintEvent* event)
{
    if (!fill_)
        return;
    QPainter painter(this);
    painter.fillRect(event->rect(), *fill_);
}

} // namespace corvantis
