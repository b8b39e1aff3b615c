/*
 * Maps Win32-style calls onto the backend's desktop services and the current message loop. Screen
 * size, sound and pointer go to the desktop; posting, sending and quitting go to the loop, and the
 * two window commands travel as CM_ messages sent to the window's receiver.
 */
#include "platform/Windows.h"

namespace vcl {

int GetSystemMetrics(int index)
{
    const TSize size = CurrentBackend().Desktop().ScreenSize();
    // Any index but SM_CXSCREEN yields the height.
    return index == SM_CXSCREEN ? size.Width : size.Height;
}

void MessageBeep(UINT type)
{
    CurrentBackend().Desktop().Beep(type == MB_ICONQUESTION ? BeepKind::Question
                                    : type == MB_ICONHAND   ? BeepKind::Error
                                                            : BeepKind::Default);
}

BOOL PostMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return MessageLoop::Current().Post(hWnd, msg, wParam, lParam);
}

LRESULT SendMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return MessageLoop::Current().Send(hWnd, msg, wParam, lParam);
}

LRESULT DefWindowProcA(HWND, UINT, WPARAM, LPARAM) { return 0; }

// The exit code is dropped; the loop is only told to quit.
void PostQuitMessage(int) { MessageLoop::Current().PostQuit(); }

BOOL ShowWindow(HWND hWnd, int command)
{
    return static_cast<BOOL>(MessageLoop::Current().Send(hWnd, CM_SHOWWINDOW, static_cast<WPARAM>(command), 0));
}

BOOL SetForegroundWindow(HWND hWnd)
{
    // A window that is not Joined gets no message, and the call returns FALSE.
    return MessageLoop::Current().Joined(hWnd) && MessageLoop::Current().Send(hWnd, CM_FOREGROUND, 0, 0) != 0;
}

BOOL GetCursorPos(TPoint* point)
{
    if (!point)
        return 0;
    *point = CurrentBackend().Desktop().CursorPos();
    return 1;
}

}  // namespace vcl
