#include "platform/win32/Win32Session.h"

#include <atomic>

namespace vcl {
namespace {

std::atomic<::HWND> gPump{nullptr};
// Set when the session object goes, as the program's run has ended.
HANDLE gEnded = nullptr;

}  // namespace

Win32Session::Win32Session(Win32EventSource& events)
{
    gEnded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    gPump = events.PumpWindow();
    events.AddPumpHandler([&events](UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
        switch (msg) {
        case WM_QUERYENDSESSION:
            result = TRUE;
            return true;
        case WM_ENDSESSION:
            // The system ends the process once this returns: the layer
            // runs its exit processing first, on its own fiber.
            if (wParam)
                events.Report(0, WM_QUIT);
            result = 0;
            return true;
        case ConsoleEnded:
            events.Report(0, WM_QUIT);
            result = 0;
            return true;
        default:
            return false;
        }
    });
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

Win32Session::~Win32Session()
{
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    gPump = nullptr;
    SetEvent(gEnded);
}

BOOL WINAPI Win32Session::OnConsoleEvent(::DWORD event)
{
    const ::HWND pump = gPump;
    if (!pump)
        return FALSE;
    PostMessageW(pump, ConsoleEnded, 0, 0);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        WaitForSingleObject(gEnded, 4000);
    return TRUE;
}

}  // namespace vcl
