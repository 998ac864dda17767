// WindowMessageFilter on any X events: each input is a run of 33-byte
// steps, a control byte and a 32-byte event. The control byte may force the
// fields that make an event one of our messages, so that both messages and
// near misses (another type, format, window or event) come often. The filter
// must take exactly our format-32 client messages to the window, and the
// handlers must see exactly those whose number they registered, in order.

#include "FuzzCheck.h"

#include "platform/WindowMessageFilter.h"

#include <QCoreApplication>

#include <xcb/xcb.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using corvantis::WindowId;
using corvantis::WindowMessage;
using corvantis::WindowMessageFilter;

constexpr xcb_atom_t kMessageAtom = 0x1c5;
constexpr WindowId kWindow = 0x02a00007;
constexpr std::uint32_t kToggle = 1024;
// A handler that removes its own registration when it runs.
constexpr std::uint32_t kOnce = 1025;

constexpr std::size_t kEventSize = 32;
static_assert(sizeof(xcb_client_message_event_t) == kEventSize);
// libxcb hands out events with the full sequence number after the 32 bytes
// of the wire event.
static_assert(sizeof(xcb_generic_event_t) >= kEventSize);

// The bits of the control byte.
enum Control : std::uint8_t {
    ForceClientMessage = 1u << 0,
    SentByClient = 1u << 1,
    ForceType = 1u << 2,
    ForceWindow = 1u << 3,
    ForceFormat = 1u << 4,
    OtherEventType = 1u << 5,
    NoMessage = 1u << 6,
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Lives until the process ends and is never destroyed: the fuzzer leaves
    // through exit(), after which Qt's own globals may be gone already.
    static int applicationArgc = *argc;
    static QCoreApplication* application = new QCoreApplication(applicationArgc, *argv);
    (void)application;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte says whether the pending deliveries run or die with
    // the filter.
    if (size < 1)
        return 0;
    const bool deliverPending = (data[0] & 1) != 0;
    ++data;
    --size;

    std::vector<WindowMessage> delivered;
    std::vector<WindowMessage> expected;
    bool onceRegistered = true;
    {
        WindowMessageFilter filter(kMessageAtom, kWindow);
        filter.setHandler(kToggle, [&](const WindowMessage& message) { delivered.push_back(message); });
        filter.setHandler(kOnce, [&](const WindowMessage& message) {
            delivered.push_back(message);
            filter.setHandler(kOnce, {});
        });

        for (; size >= 1 + kEventSize; data += 1 + kEventSize, size -= 1 + kEventSize) {
            const std::uint8_t control = data[0];
            std::array<std::uint8_t, sizeof(xcb_generic_event_t)> event{};
            std::memcpy(event.data(), data + 1, kEventSize);
            auto* client = reinterpret_cast<xcb_client_message_event_t*>(event.data());
            if (control & ForceClientMessage)
                client->response_type = XCB_CLIENT_MESSAGE | ((control & SentByClient) ? 0x80 : 0);
            if (control & ForceType)
                client->type = kMessageAtom;
            if (control & ForceWindow)
                client->window = kWindow;
            if (control & ForceFormat)
                client->format = 32;

            const QByteArray eventType = (control & OtherEventType) ? QByteArrayLiteral("windows_generic_MSG")
                                                                    : QByteArrayLiteral("xcb_generic_event_t");
            void* message = (control & NoMessage) ? nullptr : event.data();
            qintptr result = 0;
            const bool taken = filter.nativeEventFilter(eventType, message, &result);

            const bool ours = !(control & OtherEventType) && message
                              && (client->response_type & 0x7f) == XCB_CLIENT_MESSAGE && client->type == kMessageAtom
                              && client->format == 32 && client->window == kWindow;
            FUZZ_CHECK(taken == ours);
            if (!ours)
                continue;
            const WindowMessage received{client->data.data32[0], client->data.data32[1], client->data.data32[2]};
            if (received.number == kToggle || (received.number == kOnce && onceRegistered))
                expected.push_back(received);
            if (received.number == kOnce)
                onceRegistered = false;
        }
        // Nothing runs from inside the event filter itself.
        FUZZ_CHECK(delivered.empty());
        if (deliverPending)
            QCoreApplication::sendPostedEvents();
    }
    // Deliveries left pending died with the filter.
    QCoreApplication::sendPostedEvents();
    if (deliverPending)
        FUZZ_CHECK(delivered == expected);
    else
        FUZZ_CHECK(delivered.empty());
    return 0;
}
