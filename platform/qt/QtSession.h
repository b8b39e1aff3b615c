// The session's request to end, on Qt: SIGTERM (kill, a session manager
// at logout), SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal was
// closed) are reported as WM_QUIT for no window, like any input, and the
// layer ends its loops.
//
// A signal handler may run between any two instructions of any thread, so
// it only adds to an eventfd counter. A socket notifier on the eventfd
// wakes Qt's event loop, and the report is made there, on the main
// thread. The handlers are the process's while the object lives, and the
// ones before come back when it goes. A signal that was ignored when the
// program started (nohup, a background job of a script) stays ignored.
#pragma once

#include "platform/qt/QtEvents.h"

#include <QSocketNotifier>

#include <array>
#include <csignal>
#include <memory>

namespace vcl {

class QtSessionSignals final {
public:
    explicit QtSessionSignals(QtEventSource& events);
    ~QtSessionSignals();
    QtSessionSignals(const QtSessionSignals&) = delete;
    QtSessionSignals& operator=(const QtSessionSignals&) = delete;

    static constexpr std::array<int, 3> Signals{SIGTERM, SIGINT, SIGHUP};

private:
    int FEventFd;
    std::unique_ptr<QSocketNotifier> FNotifier;
    std::array<struct sigaction, Signals.size()> FPrevious{};
};

}  // namespace vcl
