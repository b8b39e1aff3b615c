/*
 * Reads the system's clocks in milliseconds and waits by running rounds of Qt's event loop until
 * something is reported or a monotonic deadline passes.
 */
#include "platform/qt/QtEvents.h"

#include <QCoreApplication>

#include <chrono>
#include <climits>
#include <ctime>

namespace vcl {

QtEventSource::QtEventSource()
{
    FWake.setSingleShot(true);
    FWake.setTimerType(Qt::PreciseTimer);
}

std::int64_t QtEventSource::UtcMs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

// For -1500 the division gives -1 and the remainder is negative, so the second looked up is -2.
std::int64_t QtEventSource::UtcOffsetMs(std::int64_t utcMs)
{
    // Whole seconds, rounded down also before 1970.
    const time_t seconds = static_cast<time_t>(utcMs / 1000 - (utcMs % 1000 < 0 ? 1 : 0));
    tm local{};
    localtime_r(&seconds, &local);
    return std::int64_t{local.tm_gmtoff} * 1000;
}

std::int64_t QtEventSource::MonotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

void QtEventSource::Wait(std::optional<std::int64_t> deadline)
{
    // With the deadline already past, pending events still get one round, so overdue work cannot
    // starve the user's input.
    if (deadline && MonotonicMs() >= *deadline) {
        QCoreApplication::processEvents();
        return;
    }
    while (!Reported()) {
        const std::int64_t now = MonotonicMs();
        if (deadline && now >= *deadline)
            return;
        // A wait beyond the timer's range is cut to INT_MAX; the loop then starts it again for the
        // rest.
        if (deadline)
            FWake.start(std::chrono::milliseconds(std::min<std::int64_t>(*deadline - now, INT_MAX)));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

}  // namespace vcl
