// Handles and messages: the currency of the layer's message loop.
//
// Every receiver of messages -- a control's window, a message box, a
// hidden window made by AllocateHWnd, a timer's window -- is named by an
// HWND, a 32-bit value the loop hands out and never reuses, so a message
// for a receiver that has gone finds nobody and is dropped. Icons have
// 32-bit handles too. A message is a number with two parameters and a
// result, laid out as the Win32 API has it; the numbers below are the
// Win32 ones where the program names them, and the layer's own input
// notifications live above WM_APP. WM_QUIT names no window: as input it
// is the session asking the program to end (logout, a closed terminal,
// Ctrl+C, kill), and the loop posts the quit message, which ends every
// loop.
//
// Beside <windows.h>. Only the Windows backend includes the system's
// header, and the core never does, but the backend includes the layer's
// headers too, before or after it. The system's header makes macros of
// many of the layer's names, and a macro knows no namespace, so:
// - A constant with a Win32 name has the Win32 value and is declared only
//   where the system's header has not made it a macro already. A file
//   that includes <windows.h> first reads the system's macro, one that
//   includes it after the layer's constant: the same number either way
//   (so such a file writes WM_CLOSE, never vcl::WM_CLOSE).
//   Each group is guarded by one of its names, as the system defines each
//   group whole.
// - A function or member whose name the system's header makes a macro for
//   its A and W forms (GetClassInfo, MessageBox, RegisterClass) is
//   declared with that macro pushed and undefined, and restored after
//   (#pragma push_macro/pop_macro), so it has its own name in every file.
//   A file that includes <windows.h> cannot call it by that name, and the
//   compiler says so; it never reaches the system's function instead.
// - WinMain, the program's entry point, is declared in no header: a
//   Windows compiler gives every WinMain C linkage, so it would clash with
//   the system's four-parameter one. The layer's start (Entry.cpp), which
//   calls it, declares it itself.
// The program's own code never sees the system's header, and says
// WM_LBUTTONDOWN, RegisterClass and WinMain as it always has.
// tests/platform/windows_headers.py checks every header both ways.
#pragma once

#include <cstdint>

namespace vcl {

using UINT = std::uint32_t;
using DWORD = std::uint32_t;
using CHAR = char;
using HWND = std::uint32_t;
using HICON = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using BOOL = int;

struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

struct TPoint {
    int X = 0, Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

#ifndef WM_NULL
enum : UINT {
    WM_NULL = 0x0000,
    WM_ACTIVATE = 0x0006,  // the window became the active one, or stopped being; WParam: a WA_ state
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_COMMAND = 0x0111,
    WM_SYSCOMMAND = 0x0112,  // the window manager's move; WParam: an SC_ command
    WM_TIMER = 0x0113,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_RBUTTONDBLCLK = 0x0206,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    WM_MBUTTONDBLCLK = 0x0209,
    WM_USER = 0x0400,
    WM_APP = 0x8000,
};
#endif

enum : UINT {
    // What the user did, as the window system reports it.
    CN_CLICKED = WM_APP + 0x100,  // a button was pressed; WParam: ClickByPointer or ClickByKey
    CN_SELECT,                    // a list item was picked; WParam: its index
    CN_EDITED,                    // an edit field's text changed; LParam: const AnsiString*
    CN_DISMISSED,                 // a message box was answered
    CN_MENUCLOSED,                // a pop-up menu closed; WParam: the chosen item + 1, or 0
    CN_ACTIVATEREQUEST,           // to the application window: the program was started again
                                  // in the same list folder, and that start has ended
    CN_TRAYHOSTCHANGED,           // to the application window: a tray host came or went
    CN_NOACTIVEWINDOW,            // to the application window: the window system gave the
                                  // keyboard to no window of the program; WParam:
                                  // KeyboardWithNoWindow or KeyboardWithAnotherProgram
    CN_TRAYMENUCHOICE,            // to a tray icon's window: an item chosen in the menu the tray
                                  // host drew; WParam: the icon's id, LParam: the item's index
    CN_SYSCOLORCHANGE,            // to a form: the desktop's colours changed (another theme)

    // The window calls, delivered to the window's receiver.
    CM_SHOWWINDOW = WM_APP + 0x200,  // WParam: an SW_ command
    CM_FOREGROUND,                   // become the foreground window
};

// How a button was pressed. By a key (Space, Enter, its accelerator),
// CN_CLICKED's LParam is the MonotonicMs at which that key went down.
enum : WPARAM { ClickByPointer = 0, ClickByKey = 1 };

// Where the keyboard went, as CN_NOACTIVEWINDOW's WParam says: to no window
// at all (or the window manager's own), or to another program's window.
enum : WPARAM { KeyboardWithNoWindow = 0, KeyboardWithAnotherProgram = 1 };

// ShowWindow commands.
#ifndef SW_HIDE
enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_MINIMIZE = 6 };
#endif

// WM_ACTIVATE states.
#ifndef WA_INACTIVE
enum : WPARAM { WA_INACTIVE = 0, WA_ACTIVE = 1 };
#endif

// WM_SYSCOMMAND commands.
#ifndef SC_MINIMIZE
enum : WPARAM { SC_MINIMIZE = 0xF020, SC_RESTORE = 0xF120 };
#endif

// Whether a message is the user's input to a control, which a control
// refuses while it may not take input.
constexpr bool IsControlInput(UINT msg) { return msg == WM_CLOSE || (msg >= CN_CLICKED && msg <= CN_EDITED); }

}  // namespace vcl
