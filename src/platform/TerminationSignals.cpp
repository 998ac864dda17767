#include "platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace corvantis {

namespace {

// The handler's pipe; both ends stay open for the life of the process, as a
// signal may come at any moment until it ends.
std::array<int, 2> pipeEnds{-1, -1};
volatile std::sig_atomic_t signalled = 0;
constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};

} // namespace

void TerminationSignals::takeOver()
{
    if (pipeEnds[0] >= 0 || ::pipe2(pipeEnds.data(), O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = &TerminationSignals::handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigset_t ours;
    sigemptyset(&ours);
    for (int signal : kSignals) {
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
        sigaddset(&ours, signal);
    }
    // Threads made later inherit the mask from here.
    ::pthread_sigmask(SIG_UNBLOCK, &ours, nullptr);
}

bool TerminationSignals::requested()
{
    return signalled != 0;
}

TerminationSignals::TerminationSignals(std::function<void()> onSignal, QObject* parent)
    : QObject(parent),
      onSignal_(std::move(onSignal))
{
    if (pipeEnds[0] < 0)
        return;
    // A byte written before now is there to be read: the notifier fires
    // as soon as the event loop runs.
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(pipeEnds[0], bytes, sizeof bytes) > 0) {
        }
        if (onSignal_)
            onSignal_();
    });
}

TerminationSignals::~TerminationSignals()
{
    delete notifier_;
}

void TerminationSignals::handle(int)
{
    const int savedErrno = errno;
    signalled = 1;
    const char byte = 1;
    if (pipeEnds[1] >= 0) [[maybe_unused]]
        const auto written = ::write(pipeEnds[1], &byte, 1);
    errno = savedErrno;
}

} // namespace corvantis
