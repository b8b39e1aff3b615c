/*
 * Holds the pointer to the backend in use and the queue between it and the layer's loops: Report
 * appends input, and Next takes it out oldest first, running the window system while there is
 * none.
 */
#include "platform/Backend.h"

#include <cstdio>
#include <stdexcept>
#include <utility>

namespace vcl {

namespace {
Backend* current = nullptr;
}

Backend& CurrentBackend()
{
    if (!current)
        throw std::logic_error("no backend: the layer is used outside a PlatformSession");
    return *current;
}

void SetCurrentBackend(Backend* backend) { current = backend; }

void EventSource::Report(HWND target, UINT msg, WPARAM wParam, LPARAM lParam, AnsiString text)
{
    // Queued before Reporting, which may switch back to the layer, so the event is already there
    // to take.
    FInput.push_back({target, msg, wParam, lParam, std::move(text)});
    Reporting();
}

std::optional<InputEvent> EventSource::Next(std::optional<std::int64_t> deadline)
{
    while (FInput.empty()) {
        // Once the deadline has come, the system runs once more without
        // waiting: what it already holds came before the timer.
        const bool due = deadline && MonotonicMs() >= *deadline;
        // With a deadline of 1000 and the clock at 990, an empty return at 1000 still leads to one
        // more pass, now due, before Next gives up.
        Wait(deadline);
        if (due && FInput.empty())
            return std::nullopt;
    }
    InputEvent event = std::move(FInput.front());
    FInput.pop_front();
    return event;
}

void SayRunningWithoutOneCopy(const std::runtime_error& why)
{
    std::fprintf(stderr, "tokotoko-bell: %s; running without looking for a copy already running here\n", why.what());
}

}  // namespace vcl
