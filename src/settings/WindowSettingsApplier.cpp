#include "settings/WindowSettingsApplier.h"

#include "settings/WindowSettings.h"

#include "command/Command.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstdint>

namespace corvantis {

namespace {

// Qt's own limit on a widget's size and place. Positions from a file are
// kept within it, so that the window's right and bottom edges (left +
// width) stay countable; an off-screen position is otherwise kept as it is.
constexpr std::int32_t kLargestExtent = (1 << 24) - 1;

std::int32_t boundedPosition(std::int32_t value)
{
    return std::clamp(value, -kLargestExtent, kLargestExtent);
}

// A window larger than the whole desktop shows nothing more, and one of the
// largest size the window system allows (32767 pixels square on X11) needs
// gigabytes to draw: sizes from a file are kept within the desktop.
QSize largestWindowSize()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize desktop = screen->virtualSize();
        if (desktop.width() > 0 && desktop.height() > 0)
            return desktop;
    }
    return QSize(kLargestExtent, kLargestExtent);
}

} // namespace

WindowSettingsApplier::WindowSettingsApplier(WindowSettings& record, const QString& settingsFile,
                                             WindowFrameAccess frame, Command& middleButtonOption,
                                             Command& rightButtonOption)
    : record_(record),
      file_(settingsFile),
      frame_(std::move(frame)),
      middleButtonOption_(middleButtonOption),
      rightButtonOption_(rightButtonOption)
{
}

void WindowSettingsApplier::loadWindowSettings()
{
    file_.read(record_);
    applyToWindow();
}

void WindowSettingsApplier::saveWindowSettings()
{
    captureFromWindow();
    file_.write(record_);
}

void WindowSettingsApplier::applyToWindow()
{
    if (!record_.hasUsableSize())
        return;
    const QSize largest = largestWindowSize();
    frame_.setFrameGeometry(QRect(boundedPosition(record_.left()), boundedPosition(record_.top()),
                                  std::min(record_.width(), largest.width()),
                                  std::min(record_.height(), largest.height())));
    // A tick only: the click programs start later, by the ticks as they are then.
    if (record_.middleButtonInAnyProgram())
        middleButtonOption_.setChecked(true);
    if (record_.rightButtonInAnyProgram())
        rightButtonOption_.setChecked(true);
}

void WindowSettingsApplier::captureFromWindow()
{
    const QRect bounds = frame_.frameGeometry();
    record_.setBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
    record_.setButtonTicks(middleButtonOption_.isChecked(), rightButtonOption_.isChecked());
}

} // namespace corvantis
