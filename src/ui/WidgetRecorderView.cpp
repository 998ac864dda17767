#include "ui/WidgetRecorderView.h"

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

void WidgetRecorderView::focusRecordButton()
{
    widgets_.btRecord->setFocus();
}

void WidgetRecorderView::focusSayButton()
{
    widgets_.btSay->setFocus();
}

bool WidgetRecorderView::sayButtonEnabled() const
{
    return widgets_.btSay->isEnabled();
}

void WidgetRecorderView::showMainColour(const QColor& colour)
{
    paintBackground(widgets_.mainPanel, colour);
}

void WidgetRecorderView::showPauseColour(const QColor& colour)
{
    paintBackground(widgets_.pausePanel, colour);
}

void WidgetRecorderView::followMainColour()
{
    // Without a background of its own the column shows the main panel's.
    widgets_.pausePanel->setAutoFillBackground(false);
    widgets_.pausePanel->update();
}

} // namespace corvantis
