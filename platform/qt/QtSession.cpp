/*
 * Turns termination signals into a WM_QUIT report made from the event loop. The constructor
 * creates the eventfd, connects the notifier and publishes the descriptor in gWakeFd before it
 * installs the handlers. The destructor goes the other way: it restores the earlier handlers
 * before it withdraws and closes the descriptor.
 */
#include "platform/qt/QtSession.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include <sys/eventfd.h>
#include <unistd.h>

namespace vcl {
namespace {

// The eventfd the handler adds to, or -1. A lock-free atomic may be read
// in a signal handler.
std::atomic<int> gWakeFd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnSessionSignal(int)
{
    // write may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    const int fd = gWakeFd.load();
    if (fd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof one);
    }
    errno = savedErrno;
}

}  // namespace

QtSessionSignals::QtSessionSignals(QtEventSource& events) : FEventFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (FEventFd < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
    FNotifier = std::make_unique<QSocketNotifier>(FEventFd, QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, FNotifier.get(), [this, &events] {
        // One read takes the whole count: signals that came together are
        // one request.
        std::uint64_t count = 0;
        if (read(FEventFd, &count, sizeof count) == sizeof count)
            events.Report(0, WM_QUIT);
    });
    gWakeFd = FEventFd;

    struct sigaction action {};
    action.sa_handler = OnSessionSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < Signals.size(); ++i) {
        // The old action is read without setting a new one, so an ignored signal is not caught
        // even for a moment.
        sigaction(Signals[i], nullptr, &FPrevious[i]);
        if (FPrevious[i].sa_handler != SIG_IGN)
            sigaction(Signals[i], &action, nullptr);
    }
}

QtSessionSignals::~QtSessionSignals()
{
    for (size_t i = 0; i < Signals.size(); ++i)
        sigaction(Signals[i], &FPrevious[i], nullptr);
    gWakeFd = -1;
    // The notifier goes before the descriptor it watches is closed.
    FNotifier.reset();
    close(FEventFd);
}

}  // namespace vcl
