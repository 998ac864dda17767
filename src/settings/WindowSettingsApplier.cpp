#include "settings/WindowSettingsApplier.h"

#include "settings/WindowSettings.h"

#include "Command.h"

namespace corvantis {

WindowSettingsApplier::WindowSettingsApplier(WindowSettings& record, const QString& settingsFile,
                                             WindowFrameAccess frame, Command& middleButtonInAnyProgram0,
                                             Command& rightButtonInAnyProgram0)
    : record_(record),
      file_(settingsFile),
      frame_(std::move(frame)),
      middleButtonInAnyProgram0_(middleButtonInAnyProgram0),
      rightButtonInAnyProgram0_(rightButtonInAnyProgram0)
{
}

void WindowSettingsApplier::LoadWindowSettings()
{
    file_.read(record_);
    applyToWindow();
}

void WindowSettingsApplier::SaveWindowSettings()
{
    captureFromWindow();
    file_.write(record_);
}

void WindowSettingsApplier::applyToWindow()
{
    if (!record_.hasUsableSize())
        return;
    frame_.setFrameGeometry(QRect(record_.left(), record_.top(), record_.width(), record_.height()));
    // A tick only: the click programs start later, by the ticks as they are then.
    if (record_.middleButtonInAnyProgram())
        middleButtonInAnyProgram0_.setChecked(true);
    if (record_.rightButtonInAnyProgram())
        rightButtonInAnyProgram0_.setChecked(true);
}

void WindowSettingsApplier::captureFromWindow()
{
    const QRect bounds = frame_.frameGeometry();
    record_.setBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
    record_.setButtonTicks(middleButtonInAnyProgram0_.isChecked(), rightButtonInAnyProgram0_.isChecked());
}

} // namespace corvantis
