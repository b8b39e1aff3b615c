/*
 * Keeps the layer's tray icons in step with the shell's. Notify asks the shell first and changes
 * FIcons only once it agrees, so the map can serve to add the icons again when the taskbar is
 * remade. Shell messages come back through the pump handler, where Handle finds the icon by its
 * native id and reports to the layer's window. Each record owns its picture.
 */
#include "platform/win32/Win32Tray.h"

#include "platform/win32/Win32Text.h"

#include <shellapi.h>

#include <algorithm>
#include <cwchar>

namespace vcl {

Win32NotificationArea::Win32NotificationArea(Win32EventSource& events)
    : FEvents(events), FTaskbarCreated(RegisterWindowMessageW(L"TaskbarCreated"))
{
    // The taskbar's message reaches a top-level window only through the
    // filter of a process that runs above the user's level.
    ChangeWindowMessageFilterEx(FEvents.PumpWindow(), FTaskbarCreated, MSGFLT_ALLOW, nullptr);
    FEvents.AddPumpHandler([this](UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        result = 0;
        return Handle(msg, wParam, lParam);
    });
}

Win32NotificationArea::~Win32NotificationArea()
{
    for (auto& [key, icon] : FIcons) {
        Call(NIM_DELETE, icon);
        DestroyIcon(icon.Picture);
    }
}

bool Win32NotificationArea::Call(DWORD message, const Icon& icon)
{
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = FEvents.PumpWindow();
    data.uID = icon.NativeId;
    // Without a picture NIF_ICON is left out, so the shell ignores hIcon.
    data.uFlags = NIF_MESSAGE | NIF_TIP | (icon.Picture ? NIF_ICON : 0);
    data.uCallbackMessage = CallbackMessage;
    data.hIcon = icon.Picture;
    const std::wstring tip = Wide(icon.Data.Tip);
    // The last slot of the zeroed szTip is never written, so a tip that is too long is cut and
    // still ends in a null.
    std::wcsncpy(data.szTip, tip.c_str(), std::size(data.szTip) - 1);
    return Shell_NotifyIconW(message, &data) != FALSE;
}

bool Win32NotificationArea::Notify(TrayCommand command, const TrayIconData& icon)
{
    const Key key{icon.Window, icon.Id};
    const auto found = FIcons.find(key);
    // Refuses an Add for a key already held, and a Modify or Delete for one that is not. Past this
    // line `found` is valid for both of those.
    if ((command == TrayCommand::Add) == (found != FIcons.end()))
        return false;  // as the shell refuses it
    switch (command) {
    case TrayCommand::Add: {
        Icon added{icon, FNextId++, MakeIcon(icon.IconFile, GetSystemMetrics(SM_CXSMICON))};
        if (!Call(NIM_ADD, added)) {
            if (added.Picture)
                DestroyIcon(added.Picture);
            return false;
        }
        FIcons.emplace(key, added);
        return true;
    }
    case TrayCommand::Modify: {
        // The native id is carried over, so the shell finds the same icon and it keeps its place
        // in Icons().
        Icon changed{icon, found->second.NativeId, MakeIcon(icon.IconFile, GetSystemMetrics(SM_CXSMICON))};
        if (!Call(NIM_MODIFY, changed)) {
            if (changed.Picture)
                DestroyIcon(changed.Picture);
            return false;
        }
        // The old picture goes only after the shell has taken the new one; on a refusal the record
        // still needs it.
        if (found->second.Picture)
            DestroyIcon(found->second.Picture);
        found->second = changed;
        return true;
    }
    case TrayCommand::Delete:
        if (!Call(NIM_DELETE, found->second))
            return false;
        if (found->second.Picture)
            DestroyIcon(found->second.Picture);
        FIcons.erase(found);
        return true;
    }
    return false;
}

std::vector<const Win32NotificationArea::Icon*> Win32NotificationArea::Icons() const
{
    std::vector<const Icon*> icons;
    for (const auto& [key, icon] : FIcons)
        icons.push_back(&icon);
    // The map is ordered by window and id. Native ids only count up, so sorting by them gives the
    // order of adding.
    std::sort(icons.begin(), icons.end(), [](const Icon* a, const Icon* b) { return a->NativeId < b->NativeId; });
    return icons;
}

bool Win32NotificationArea::Handle(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == FTaskbarCreated) {
        // The stored pictures and native ids are used again, so later messages still find their
        // records.
        for (const auto& [key, icon] : FIcons)
            Call(NIM_ADD, icon);
        return true;
    }
    if (msg != CallbackMessage)
        return false;
    // The pointer passing over the icon is no click.
    const UINT mouse = LOWORD(lParam);
    if (mouse == WM_MOUSEMOVE)
        return true;
    for (const auto& [key, icon] : FIcons) {
        if (icon.NativeId == static_cast<UINT>(wParam)) {
            // A copy, so the values passed on do not depend on the record while Report runs.
            const TrayIconData data = icon.Data;
            FEvents.Report(data.Window, data.CallbackMessage, data.Id, static_cast<LPARAM>(mouse));
            break;
        }
    }
    // A message for an id no longer held is taken too, without a report.
    return true;
}

}  // namespace vcl
