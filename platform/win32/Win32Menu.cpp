// The peers with a native modal loop: the message box and the pop-up
// menu. Their loops run on the native fiber (Win32Events.h); the peer
// only begins them, and its end closes what is still open.
#include "platform/win32/Win32Peers.h"

#include <algorithm>
#include <string>
#include <utility>

namespace vcl {

struct Win32MessageBoxPeer::Box {
    ::HWND Window = nullptr;  // once the system has made it
    bool Gone = false;        // the peer has been destroyed
    HFONT Japanese = nullptr;
};

namespace {

// The box being opened on this thread, whose window the hook catches.
Win32MessageBoxPeer::Box* gOpening = nullptr;

// A box shows its text in MessageFont(), the text's control and the box
// grown to hold it.
void ShowTextIn(::HWND box, HFONT japanese)
{
    for (::HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t kind[16] = {};
        GetClassNameW(child, kind, 16);
        const int length = GetWindowTextLengthW(child);
        if (lstrcmpiW(kind, L"Static") != 0 || length == 0)
            continue;
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        text.resize(static_cast<size_t>(GetWindowTextW(child, text.data(), length + 1)));
        HDC dc = GetDC(child);
        HGDIOBJ previous = SelectObject(dc, japanese);
        RECT needed{};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
        SelectObject(dc, previous);
        ReleaseDC(child, dc);
        RECT place{};
        GetWindowRect(child, &place);
        MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&place), 2);
        const int wider = std::max(0L, needed.right - (place.right - place.left));
        const int taller = std::max(0L, needed.bottom - (place.bottom - place.top));
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(japanese), TRUE);
        SetWindowPos(child, nullptr, 0, 0, place.right - place.left + wider, place.bottom - place.top + taller,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // What lies below the text (the button) moves down with it.
        for (::HWND other = GetWindow(box, GW_CHILD); other; other = GetWindow(other, GW_HWNDNEXT)) {
            RECT at{};
            GetWindowRect(other, &at);
            MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&at), 2);
            if (other != child && at.top >= place.bottom)
                SetWindowPos(other, nullptr, at.left + wider / 2, at.top + taller, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        RECT frame{};
        GetWindowRect(box, &frame);
        SetWindowPos(box, nullptr, frame.left - wider / 2, frame.top - taller / 2, frame.right - frame.left + wider,
                     frame.bottom - frame.top + taller, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Catches the box's window as the system has made it and put its text in.
LRESULT CALLBACK CatchBox(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == WM_INITDIALOG && gOpening && !gOpening->Window) {
        gOpening->Window = call->hwnd;
        ShowTextIn(gOpening->Window, gOpening->Japanese);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LPCWSTR SystemIcon(BeepKind icon)
{
    switch (icon) {
    case BeepKind::Question: return IDI_QUESTION;
    case BeepKind::Error: return IDI_ERROR;
    case BeepKind::Default: break;
    }
    return IDI_INFORMATION;
}

}  // namespace

Win32MessageBoxPeer::Win32MessageBoxPeer(HWND handle, const AnsiString& text, const AnsiString& caption,
                                         BeepKind icon, FormPeer* owner, bool stayOnTop, Win32PeerContext context)
    : FBox(std::make_shared<Box>())
{
    FBox->Japanese = context.Fonts.Get(MessageFont());
    const ::HWND ownerWindow = owner ? WindowOf(*owner) : nullptr;
    Win32EventSource& events = context.Events;
    context.Events.RunNative([box = FBox, handle, text = Wide(text), caption = Wide(caption), icon, ownerWindow,
                              stayOnTop, &events] {
        if (box->Gone)
            return;
        MSGBOXPARAMSW params{};
        params.cbSize = sizeof params;
        params.hwndOwner = ownerWindow && IsWindow(ownerWindow) ? ownerWindow : nullptr;
        params.lpszText = text.c_str();
        params.lpszCaption = caption.c_str();
        // The system's icon without the system's sound: the layer beeps.
        params.dwStyle = MB_OK | MB_USERICON | MB_SETFOREGROUND | (stayOnTop ? MB_TOPMOST : 0) |
                         (params.hwndOwner ? 0 : MB_TASKMODAL);
        params.lpszIcon = SystemIcon(icon);
        gOpening = box.get();
        HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROCRET, CatchBox, nullptr, GetCurrentThreadId());
        MessageBoxIndirectW(&params);
        if (hook)
            UnhookWindowsHookEx(hook);
        if (gOpening == box.get())
            gOpening = nullptr;
        box->Window = nullptr;
        if (!box->Gone)
            events.Report(handle, CN_DISMISSED);
    });
}

Win32MessageBoxPeer::~Win32MessageBoxPeer()
{
    FBox->Gone = true;
    if (FBox->Window)
        EndDialog(FBox->Window, IDOK);
}

struct Win32PopupMenuPeer::Menu {
    bool Open = false;
    bool Gone = false;
};

Win32PopupMenuPeer::Win32PopupMenuPeer(HWND handle, Win32PeerContext context)
    : FHandle(handle), FContext(context), FMenu(std::make_shared<Menu>())
{
}

Win32PopupMenuPeer::~Win32PopupMenuPeer()
{
    FMenu->Gone = true;
    if (FMenu->Open)
        EndMenu();
}

void Win32PopupMenuPeer::Popup(TPoint at, const std::vector<MenuItemData>& items)
{
    HMENU menu = CreatePopupMenu();
    UINT_PTR id = 1;
    for (const MenuItemData& item : items)
        AppendMenuW(menu, MF_STRING | (item.Enabled ? 0 : MF_GRAYED), id++, AmpersandText(item.Caption).c_str());
    Win32EventSource& events = FContext.Events;
    const HWND handle = FHandle;
    events.RunNative([state = FMenu, menu, at, handle, &events] {
        if (state->Gone) {
            DestroyMenu(menu);
            return;
        }
        // A menu closes when the user clicks elsewhere only if its owner
        // is the foreground window; the posted message lets it close at
        // once (the system's own advice for a notification icon's menu).
        const ::HWND owner = events.PumpWindow();
        SetForegroundWindow(owner);
        state->Open = true;
        const int dpi = SystemDpi();
        const BOOL chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, ToDevice(at.X, dpi),
                                           ToDevice(at.Y, dpi), 0, owner, nullptr);
        state->Open = false;
        PostMessageW(owner, WM_NULL, 0, 0);
        DestroyMenu(menu);
        if (!state->Gone)
            events.Report(handle, CN_MENUCLOSED, static_cast<WPARAM>(chosen));
    });
}

}  // namespace vcl
