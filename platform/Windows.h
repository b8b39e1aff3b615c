// The window-system calls the program makes directly, with the Win32
// names, on the layer's message loop and desktop services.
#pragma once

#include "platform/Backend.h"
#include "platform/Messages.h"
#include "platform/WinTypes.h"

namespace vcl {

// System metrics: the primary screen's size in pixels.
#ifndef SM_CXSCREEN
enum : int { SM_CXSCREEN = 0, SM_CYSCREEN = 1 };
#endif
int GetSystemMetrics(int index);

// Message-box sounds.
#ifndef MB_OK
enum : UINT { MB_OK = 0x00, MB_ICONHAND = 0x10, MB_ICONQUESTION = 0x20 };
#endif
void MessageBeep(UINT type);

// Queues a message for the window's receiver; FALSE when there is none.
BOOL PostMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Delivers a message to the window's receiver at once.
LRESULT SendMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The default handling of a message nobody handles: nothing, result 0.
LRESULT DefWindowProcA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

// Shows, hides or minimises a window (SW_ commands); the application
// window's commands reach every form it owns. TRUE when it was visible.
BOOL ShowWindow(HWND hWnd, int command);
// Brings a window to the front and gives it the keyboard, if it shows.
BOOL SetForegroundWindow(HWND hWnd);
// The mouse pointer's place in screen coordinates.
BOOL GetCursorPos(TPoint* point);

}  // namespace vcl

