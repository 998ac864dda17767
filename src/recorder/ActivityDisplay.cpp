#include "ActivityDisplay.h"

#include "ActivityColour.h"

#include <QPalette>
#include <QWidget>

namespace corvantis {

namespace {

void paintBackground(QWidget* panel, const QColor& colour)
{
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, colour);
    panel->setPalette(palette);
    panel->setAutoFillBackground(true);
}

} // namespace

ActivityDisplay::ActivityDisplay(QWidget* mainPanel, QWidget* pausePanel)
    : mainPanel_(mainPanel), pausePanel_(pausePanel), activityColour_(clBlack)
{
    paintBackground(mainPanel_, activityColour_);
    pausePanel_->setAutoFillBackground(false);
}

void ActivityDisplay::setActivityColour(const QColor& colour)
{
    if (colour == activityColour_)
        return;
    activityColour_ = colour;
    paintBackground(mainPanel_, colour);
}

void ActivityDisplay::showPauseIndicator()
{
    if (pauseIndicatorShown_)
        return;
    pauseIndicatorShown_ = true;
    paintBackground(pausePanel_, clBlue);
}

void ActivityDisplay::followActivityColour()
{
    if (!pauseIndicatorShown_)
        return;
    pauseIndicatorShown_ = false;
    // Without a background of its own the column shows the main panel's.
    pausePanel_->setAutoFillBackground(false);
    pausePanel_->update();
}

} // namespace corvantis
