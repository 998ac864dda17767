// Bursts of window messages to the recorder's window, inside
// scripts/with-desktop:
//
//   scripts/with-desktop build/bin/bench_flood [--messages N]
//
// The program is built here as main() builds it, with the real sound device
// and its window-message filter, and the messages come over an X connection
// of our own, as from another program. Three bursts of N junk client messages
// (wrong formats, other message numbers, other types, random words), then
// one burst of N messages 1024. Prints "name: value unit" lines: resident
// memory before and after each burst, and the time until the window had
// taken every message in (and, for 1024, until every handler had ended and
// the recorder was quiet again). Junk should cost no memory at all.
//
// After each burst, Return goes to the window over the same connection, as
// a key press of the learner's; "key_answer" is the time from the end of the
// burst until the window turned red for it (behind a junk burst the key
// waits for every message before it).

#include "Arguments.h"
#include "EventLoopWaits.h"
#include "ProcessFigures.h"
#include "QuietProgram.h"
#include "SenderConnection.h"
#include "app/MainWindow.h"
#include "app/Program.h"
#include "command/CommandTable.h"
#include "common/WindowProtocol.h"
#include "cooperation/X11KeyPoster.h"
#include "platform/WindowMessageFilter.h"
#include "platform/X11WindowServices.h"
#include "recorder/Activity.h"
#include "recorder/ActivityDisplay.h"
#include "recorder/RecordSayController.h"
#include "sound/pulse/PulseSoundDevice.h"
#include "x11/Atoms.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QRandomGenerator>

#include <xcb/xcb.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace corvantis;
using bench::Clock;
using bench::spinUntil;

namespace {

// Counts the client messages for one window that reach this process.
class ClientMessageCounter final : public QAbstractNativeEventFilter {
public:
    explicit ClientMessageCounter(xcb_window_t window) : window_(window) {}
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (eventType == "xcb_generic_event_t" && (event->response_type & 0x7f) == XCB_CLIENT_MESSAGE
            && reinterpret_cast<const xcb_client_message_event_t*>(event)->window == window_)
            ++count;
        return false;
    }
    long count = 0;

private:
    xcb_window_t window_;
};

void send(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t type, std::uint8_t format,
          std::array<std::uint32_t, 3> words)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = format;
    event.window = window;
    event.type = type;
    std::memcpy(event.data.data32, words.data(), sizeof(std::uint32_t) * 3);
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
}

void sendJunk(xcb_connection_t* connection, xcb_window_t window, int count, quint32 seed)
{
    QRandomGenerator random(seed);
    const xcb_atom_t ours = x11::internAtom(connection, x11::windowMessageAtomName);
    const xcb_atom_t unrelated[] = {x11::internAtom(connection, "WM_CLASS"),
                                    x11::internAtom(connection, "_NET_WM_STATE"),
                                    x11::internAtom(connection, "UTF8_STRING"), XCB_ATOM_STRING, XCB_ATOM_WM_NAME};
    const auto word = [&random] { return random.generate(); };
    for (int i = 0; i < count; ++i) {
        const std::uint8_t format = std::array<std::uint8_t, 3>{8, 16, 32}[random.bounded(3)];
        switch (i % 4) {
        case 0:
            send(connection, window, ours, format == 32 ? 8 : format, {protocol::kRecordSayMessage, word(), word()});
            break;
        case 1: {
            std::uint32_t number = word();
            if (number == protocol::kRecordSayMessage)
                number = 0;
            send(connection, window, ours, 32, {number, word(), word()});
            break;
        }
        case 2:
            send(connection, window, unrelated[random.bounded(5)], format,
                 {protocol::kRecordSayMessage, word(), word()});
            break;
        default:
            send(connection, window, 0x7FFF0000u + random.bounded(0xFFFF), format, {word(), word(), word()});
            break;
        }
    }
    xcb_flush(connection);
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const int messages = bench::intOption("--messages", 10000, 1);

    const auto windows = X11WindowServices::forApplication();
    if (!windows) {
        std::fprintf(stderr, "bench_flood needs an X display\n");
        return 1;
    }
    const bench::SenderConnection sender("bench_flood");

    PulseSoundDevice device;
    bench::QuietProgram whole(device, *windows);
    Program& program = whole.program();
    const bench::CountingReporter& reporter = whole.reporter;
    MainWindow& window = program.window();
    const auto windowId = static_cast<xcb_window_t>(window.winId());
    long handled = 0;
    WindowMessageFilter filter(X11WindowServices::applicationConnection(), windowId);
    filter.setHandler(protocol::kRecordSayMessage, [&](const WindowMessage&) {
        program.toggleRecordSay();
        ++handled;
    });
    application.installNativeEventFilter(&filter);
    ClientMessageCounter arrived(windowId);
    application.installNativeEventFilter(&arrived);
    window.show();
    spinUntil([] { return false; }, std::chrono::seconds(1));

    auto& controller = program.controller();
    const auto quiet = [&] {
        return !controller.sayDelayTimer().isRunning() && !controller.delayedPlayTimer().isRunning()
               && !controller.sayEndTimer().isRunning();
    };

    // Return pressed in the window. The answer is the time from start until
    // the window turned red for it, negative when it never did; the
    // recording is then stopped again.
    X11KeyPoster keys(sender.get(), sender.screen());
    constexpr std::uint32_t kReturnKeysym = 0xff0d;
    const auto pressReturn = [&] { return keys.postKeyPress(windowId, kReturnKeysym); };
    const auto answerTo = [&](bool pressed, Clock::time_point start) {
        const bool answered = pressed
                              && spinUntil([&] { return program.activityDisplay().activity() == Activity::Recording; },
                                           std::chrono::seconds(120));
        const double took = answered ? millisecondsSince(start) : -1.0;
        program.commands().stop.execute();
        spinUntil([&] { return program.activityDisplay().activity() == Activity::Idle && quiet(); },
                  std::chrono::seconds(10));
        return took;
    };
    const auto keyAnswer = [&] {
        const auto start = Clock::now();
        return answerTo(pressReturn(), start);
    };
    std::printf("key_answer_before_any_burst: %.1f ms\n", keyAnswer());

    // The first burst leaves the X event queue's buffers at their largest;
    // the later ones show whether junk costs anything after that.
    constexpr int kJunkBursts = 3;
    std::printf("messages_per_burst: %d messages\n", messages);
    std::printf("rss_start: %ld KiB\n", bench::residentKiB());
    for (int round = 1; round <= kJunkBursts; ++round) {
        const long before = bench::residentKiB();
        const long expected = arrived.count + messages;
        const auto start = Clock::now();
        sendJunk(sender.get(), windowId, messages, 1000u + static_cast<quint32>(round));
        const auto sent = Clock::now();
        const bool pressed = pressReturn();
        const bool all = spinUntil([&] { return arrived.count >= expected; }, std::chrono::seconds(120));
        const double took = millisecondsSince(start);
        // The memory before the key's recording adds its own.
        const long after = bench::residentKiB();
        const double keyTook = answerTo(pressed, sent);
        std::printf("junk_burst_%d_key_answer: %.1f ms\n", round, keyTook);
        std::printf("junk_burst_%d_time: %.1f ms%s\n", round, took, all ? "" : " (not all arrived)");
        std::printf("junk_burst_%d_rss_before: %ld KiB\n", round, before);
        std::printf("junk_burst_%d_rss_after: %ld KiB\n", round, after);
        std::printf("junk_burst_%d_rss_growth: %ld KiB\n", round, after - before);
    }
    std::printf("junk_handled_as_1024: %ld messages\n", handled);
    std::printf("junk_errors_reported: %d errors\n", reporter.count);
    std::fflush(stdout);

    {
        const long before = bench::residentKiB();
        const auto start = Clock::now();
        const xcb_atom_t ours = x11::internAtom(sender.get(), x11::windowMessageAtomName);
        for (int i = 0; i < messages; ++i)
            send(sender.get(), windowId, ours, 32, {protocol::kRecordSayMessage, 0, 0});
        xcb_flush(sender.get());
        const bool all = spinUntil([&] { return handled >= messages && quiet(); }, std::chrono::seconds(600));
        const double took = millisecondsSince(start);
        std::printf("record_say_burst_time: %.1f ms%s\n", took, all ? "" : " (not all handled)");
        std::printf("record_say_burst_handled: %ld messages\n", handled);
        std::printf("record_say_burst_rss_before: %ld KiB\n", before);
        std::printf("record_say_burst_rss_after: %ld KiB\n", bench::residentKiB());
        program.commands().stop.execute();
        spinUntil([] { return false; }, std::chrono::seconds(1));
        std::printf("record_say_burst_rss_after_stop: %ld KiB\n", bench::residentKiB());
        std::printf("record_say_burst_key_answer: %.1f ms\n", keyAnswer());
        std::printf("record_say_errors_reported: %d errors\n", reporter.count);
    }
    application.removeNativeEventFilter(&arrived);
    application.removeNativeEventFilter(&filter);
    return 0;
}
