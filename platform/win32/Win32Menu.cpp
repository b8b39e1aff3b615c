// The peers with a native modal loop: the message box and the pop-up
// menu. Their loops run on the native fiber (Win32Events.h); the peer
// only begins them, and its end closes what is still open.
#include "platform/win32/Win32Peers.h"

#include <utility>

namespace vcl {

struct Win32MessageBoxPeer::Box {
    ::HWND Window = nullptr;  // once the system has made it
    bool Gone = false;        // the peer has been destroyed
};

namespace {

// The box being opened on this thread, whose window the hook catches.
Win32MessageBoxPeer::Box* gOpening = nullptr;

LRESULT CALLBACK CatchBox(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE && gOpening && !gOpening->Window)
        gOpening->Window = reinterpret_cast<::HWND>(wParam);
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
        HHOOK hook = SetWindowsHookExW(WH_CBT, CatchBox, nullptr, GetCurrentThreadId());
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
        const BOOL chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.X, at.Y, 0,
                                           owner, nullptr);
        state->Open = false;
        PostMessageW(owner, WM_NULL, 0, 0);
        DestroyMenu(menu);
        if (!state->Gone)
            events.Report(handle, CN_MENUCLOSED, static_cast<WPARAM>(chosen));
    });
}

}  // namespace vcl
