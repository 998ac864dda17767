// The recorder's entry: one instance per desktop, keyed on the class of its
// main window; a second start brings the running window to the front.

#include "app/MainWindow.h"
#include "app/Program.h"
#include "common/ApplicationTitle.h"
#include "common/WindowProtocol.h"
#include "platform/DesktopShell.h"
#include "platform/RuntimeFolder.h"
#include "platform/TerminationSignals.h"
#include "platform/X11WindowServices.h"
#include "sound/pulse/PulseSoundDevice.h"
#include "ui/MessageBoxErrorReporter.h"
#include "ui/QtDialogs.h"
#include "ui/QtFileDialogs.h"
#include "ui/QtReplaceConfirmation.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>

#include <xcb/xcb.h>

namespace {

// Returns true when another instance runs, after bringing its window to the
// front. Uses a connection of its own, so that a second start costs no
// toolkit start-up; false also when there is no display, which the caller
// reports.
bool anotherInstanceRuns(xcb_connection_t* connection, int screen)
{
    corvantis::X11WindowServices windows(connection, screen);
    const auto running = windows.findTopLevelWindow(QByteArray(corvantis::protocol::kMainWindowClass));
    if (!running)
        return false;
    windows.bringToFront(*running);
    return true;
}

// While Qt starts: its complaints about a platform plugin become one line
// of ours, and a plugin that cannot start ends the program with exit code 1
// instead of an abort.
void platformStartMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        std::fprintf(stderr, "corvantis: the window system \"%s\" cannot be used: %s\n", platform.constData(),
                     qPrintable(message.section(QLatin1Char('\n'), 0, 0)));
        std::_Exit(1);
    }
    if (context.category && qstrcmp(context.category, "qt.qpa.plugin") == 0)
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// The window's icon at the sizes that window managers ask for, read from
// PNG files by Qt's own reader, named as PNG: an SVG icon, or a reader left
// to find the format, would load image plugins before the first frame (and
// with them the SVG library).
QIcon windowIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128}) {
        QImageReader reader(QStringLiteral(":/corvantis-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace

int main(int argc, char* argv[])
{
    // A logout or Ctrl+C ends the program cleanly from its first instant:
    // taken over before anything else runs, a termination signal that comes
    // while it starts waits for the program to end as closing its window
    // does.
    corvantis::TerminationSignals::takeOver();

    // The window protocol is X11's; on Wayland desktops it runs on XWayland.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    int screen = 0;
    xcb_connection_t* probe = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(probe)) {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr, "corvantis: cannot open display \"%s\"\n", display ? display : "");
        xcb_disconnect(probe);
        return 1;
    }
    const bool secondStart = anotherInstanceRuns(probe, screen);
    xcb_disconnect(probe);
    if (secondStart)
        return 0;

    // The program reads no arguments, and Qt gets none either: its own
    // options ("-display", "-platform") would act on what is checked above.
    static int qtArgc = 1;
    static char* qtArgv[] = {argc > 0 ? argv[0] : const_cast<char*>("corvantis"), nullptr};
    const QtMessageHandler defaultHandler = qInstallMessageHandler(platformStartMessages);
    QApplication application(qtArgc, qtArgv);
    qInstallMessageHandler(defaultHandler);
    QApplication::setApplicationName(QStringLiteral("corvantis"));
    QApplication::setWindowIcon(windowIcon());

    const auto windows = corvantis::X11WindowServices::forApplication();
    if (!windows) {
        std::fprintf(stderr, "corvantis: the window system is not X11\n");
        return 1;
    }
    corvantis::MessageBoxErrorReporter reporter(corvantis::applicationTitle());
    corvantis::QtDialogs dialogs;
    corvantis::QtFileDialogs fileDialogs;
    corvantis::QtReplaceConfirmation replaceConfirmation;
    corvantis::DesktopShell shell;
    // Told to end before the program is built: nothing to save yet.
    if (corvantis::TerminationSignals::requested())
        return 0;
    // The sound server is reached once the window has shown (the program's
    // steps after its first frame), or at the first recording if that comes
    // sooner.
    corvantis::PulseSoundDevice device(corvantis::recording::kMaxSamples,
                                       corvantis::PulseSoundDevice::Connect::WhenAsked);
    {
        corvantis::Program program({device,
                                    reporter,
                                    dialogs,
                                    fileDialogs,
                                    replaceConfirmation,
                                    shell,
                                    *windows,
                                    QCoreApplication::applicationFilePath(),
                                    corvantis::perUserRuntimeFolder(),
                                    {}});
        corvantis::MainWindow& window = program.window();
        reporter.setParent(&window);
        dialogs.setParent(&window);
        fileDialogs.setParent(&window);
        replaceConfirmation.setParent(&window);

        window.show();
        QApplication::exec();

        reporter.setParent(nullptr);
        dialogs.setParent(nullptr);
        fileDialogs.setParent(nullptr);
        replaceConfirmation.setParent(nullptr);
    }
    return 0;
}
