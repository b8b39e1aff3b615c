// The shell's notification area on Windows, through Shell_NotifyIconW.
//
// The layer names an icon by its own window handle and id; the system's
// record names a native window. Every icon is the pump window's, under an
// id of the backend's, and the shell's mouse messages for it are reported
// to the layer's window as the icon's callback message, WParam the
// layer's id and LParam the mouse message, in the order the shell sends
// them. The shell answers each call: refused, it changes nothing here
// either. When the taskbar is made anew (Explorer restarted), every icon
// is added to it again. A Windows shell draws no icon's menu: it reports
// the right click, and the program opens its own.
#pragma once

#include <windows.h>

#include "platform/Backend.h"
#include "platform/win32/Win32Events.h"

#include <map>
#include <utility>
#include <vector>

namespace vcl {

class Win32NotificationArea final : public NotificationArea {
public:
    explicit Win32NotificationArea(Win32EventSource& events);
    ~Win32NotificationArea() override;
    Win32NotificationArea(const Win32NotificationArea&) = delete;
    Win32NotificationArea& operator=(const Win32NotificationArea&) = delete;

    bool Notify(TrayCommand command, const TrayIconData& icon) override;
    bool HostPresent() override { return true; }

    // The icons the shell holds, in the order they were added: the layer's
    // record and the id the shell knows it by.
    struct Icon {
        TrayIconData Data;
        UINT NativeId = 0;
        ::HICON Picture = nullptr;
    };
    std::vector<const Icon*> Icons() const;
    // The message the shell sends the pump window for an icon.
    static constexpr UINT CallbackMessage = WM_APP + 2;

private:
    using Key = std::pair<HWND, UINT>;
    bool Call(DWORD message, const Icon& icon);
    bool Handle(UINT msg, WPARAM wParam, LPARAM lParam);

    Win32EventSource& FEvents;
    UINT FTaskbarCreated;
    UINT FNextId = 1;
    std::map<Key, Icon> FIcons;
};

}  // namespace vcl
