// The session's end on Windows, reported as WM_QUIT for no window, like
// any input: a logoff or shutdown (WM_QUERYENDSESSION, which is let
// through, then WM_ENDSESSION to the pump window), and the console's
// control events (Ctrl+C, Ctrl+Break, its window closed, a logoff or
// shutdown) for a program started from a console. A console handler runs
// on a thread of the system's: it posts to the pump window, and for the
// events after which the system ends the process it waits, a few seconds
// at most, until the program has ended its run.
#pragma once

#include <windows.h>

#include "platform/win32/Win32Events.h"

namespace vcl {

class Win32Session {
public:
    explicit Win32Session(Win32EventSource& events);
    ~Win32Session();
    Win32Session(const Win32Session&) = delete;
    Win32Session& operator=(const Win32Session&) = delete;

    // The message a console event posts to the pump window.
    static constexpr UINT ConsoleEnded = WM_APP + 3;

private:
    static BOOL WINAPI OnConsoleEvent(::DWORD event);
};

}  // namespace vcl
