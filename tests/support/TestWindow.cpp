#include "TestWindow.h"

#include <QTest>

namespace corvantis::test {

TestWindow::TestWindow(const QString& programName, SoundDevice* realDevice)
    : windows(X11WindowServices::forApplication())
{
    SoundDevice& used = realDevice ? *realDevice : static_cast<SoundDevice&>(device);
    window_ = std::make_unique<MainWindow>(MainWindowContext{used, reporter, dialogs, shell, *windows,
                                                             programFolder() + programName, runtimeFolder()});
}

TestWindow::~TestWindow() = default;

void TestWindow::showActive()
{
    window_->show();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

} // namespace corvantis::test
