// The shell's notification area (the tray), with the Win32 record and call.
//
// NOTIFYICONDATAA has the Win32 layout, 88 bytes, because the window and
// icon handles are 32-bit values. The call hands the record to the
// backend's notification area, which keeps the icons and refuses as the
// shell does (adding an icon that is there, modifying or deleting one that
// is not). The icon is sent as its picture, looked up by its handle.
#pragma once

#include "platform/WinTypes.h"

namespace vcl {

struct NOTIFYICONDATAA {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    CHAR szTip[64];
};
static_assert(sizeof(NOTIFYICONDATAA) == 88, "the tray record has the Win32 layout");

#ifndef NIM_ADD
enum : DWORD { NIM_ADD = 0, NIM_MODIFY = 1, NIM_DELETE = 2 };
#endif
#ifndef NIF_MESSAGE
enum : UINT { NIF_MESSAGE = 1, NIF_ICON = 2, NIF_TIP = 4 };
#endif

// Returns FALSE when the shell refuses the call; a record whose cbSize is
// not its size is refused at once. The tip is read up to its first zero
// byte and never past the field.
BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATAA* data);

}  // namespace vcl
