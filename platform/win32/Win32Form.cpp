// The form peer: a top-level window, its frame and caption buttons,
// placement, full screen, stacking, the window icon, and what the user or
// the window manager does to it.
#include "platform/win32/Win32Peers.h"

#include <stdexcept>
#include <utility>

namespace vcl {

const wchar_t* const FormClass = L"TokotokoBellForm";

const wchar_t* const ImageClass = L"TokotokoBellImage";

namespace {

DWORD StyleOf(const FormStyle& style)
{
    DWORD bits = WS_CLIPCHILDREN;
    if (!style.Border)
        return bits | WS_POPUP;
    bits |= WS_CAPTION;
    if (style.SystemMenu)
        bits |= WS_SYSMENU;
    if (!style.Dialog && style.MinimizeButton)
        bits |= WS_MINIMIZEBOX;
    if (!style.Dialog && style.MaximizeButton)
        bits |= WS_MAXIMIZEBOX;
    if (style.Sizeable)
        bits |= WS_THICKFRAME;
    return bits;
}

DWORD ExtendedStyleOf(const FormStyle& style, bool inTaskbar)
{
    DWORD bits = WS_EX_CONTROLPARENT;
    if (style.Border && style.Dialog)
        bits |= WS_EX_DLGMODALFRAME;
    if (inTaskbar)
        bits |= WS_EX_APPWINDOW;
    return bits;
}

// The state bits a change of style keeps.
constexpr DWORD StateBits = WS_VISIBLE | WS_DISABLED | WS_MINIMIZE | WS_MAXIMIZE;

// Posted to a form that lost the activation to nothing while it was in
// front (see WM_ACTIVATE).
constexpr UINT WM_TAKEBACKACTIVATION = WM_APP + 4;

}  // namespace

Win32Native* Win32Native::Of(::HWND window)
{
    return window ? reinterpret_cast<Win32Native*>(GetWindowLongPtrW(window, GWLP_USERDATA)) : nullptr;
}

Win32Native::~Win32Native()
{
    if (FName)
        GlobalDeleteAtom(FName);
}

void Win32Native::Attach(::HWND window, const std::string& name)
{
    FWindow = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    if (!FName)
        FName = GlobalAddAtomW(Wide(AnsiString(name)).c_str());
    SetPropW(window, NameProperty, reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(FName)));
}

void Win32Native::Destroy()
{
    if (!FWindow)
        return;
    RemovePropW(FWindow, NameProperty);
    DestroyWindow(std::exchange(FWindow, nullptr));
}

HBRUSH Win32Native::Colors(HDC dc)
{
    SetTextColor(dc, FTextColor);
    return nullptr;
}

void RegisterPeerClasses()
{
    static const bool registered = [] {
        WNDCLASSEXW form{};
        form.cbSize = sizeof form;
        form.lpfnWndProc = [](::HWND window, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (msg == WM_NCCREATE)
                SetWindowLongPtrW(window, GWLP_USERDATA,
                                  reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
            return DefWindowProcW(window, msg, wParam, lParam);
        };
        form.hInstance = GetModuleHandleW(nullptr);
        form.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        form.lpszClassName = FormClass;
        RegisterClassExW(&form);
        WNDCLASSEXW image = form;
        image.lpszClassName = ImageClass;
        RegisterClassExW(&image);
        return true;
    }();
    (void)registered;
}

void RememberFocus(::HWND control)
{
    if (auto* form = dynamic_cast<Win32FormPeer*>(Win32Native::Of(GetAncestor(control, GA_ROOT))))
        form->SetFocusedControl(control);
}

::HWND WindowOf(WindowPeer& peer) { return NativeOf(peer).Window(); }
Win32Native& NativeOf(WindowPeer& peer) { return dynamic_cast<Win32Native&>(peer); }

Win32FormPeer::Win32FormPeer(HWND handle, const std::string& name, Win32PeerContext context)
    : Win32WindowPeer(handle, context), FBrush(CreateSolidBrush(GetSysColor(COLOR_BTNFACE)))
{
    RegisterPeerClasses();
    FWindow = CreateWindowExW(ExtendedStyleOf(FStyle, FInTaskbar), FormClass, L"",
                              StyleOf(FStyle), CW_USEDEFAULT, CW_USEDEFAULT, 100, 100, context.ApplicationOwner,
                              nullptr, GetModuleHandleW(nullptr), static_cast<Win32Native*>(this));
    if (!FWindow)
        throw std::runtime_error("cannot make a window");
    Attach(FWindow, name);
    SetWindowLongPtrW(FWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Procedure));
}

Win32FormPeer::~Win32FormPeer()
{
    Destroy();
    DeleteObject(FBrush);
    if (FBigIcon)
        DestroyIcon(FBigIcon);
    if (FSmallIcon)
        DestroyIcon(FSmallIcon);
}

LRESULT CALLBACK Win32FormPeer::Procedure(::HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* self = static_cast<Win32FormPeer*>(Win32Native::Of(window));
    if (!self || self->FWindow != window)
        return DefWindowProcW(window, msg, wParam, lParam);
    return self->Handle(msg, wParam, lParam);
}

LRESULT Win32FormPeer::Handle(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_ERASEBKGND: {
        RECT client{};
        GetClientRect(FWindow, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, FBrush);
        return 1;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
        if (Win32Native* control = Of(reinterpret_cast<::HWND>(lParam)))
            if (HBRUSH brush = control->Colors(reinterpret_cast<HDC>(wParam)))
                return reinterpret_cast<LRESULT>(brush);
        break;
    case WM_COMMAND:
        if (lParam) {
            if (Win32Native* control = Of(reinterpret_cast<::HWND>(lParam)))
                control->Notify(HIWORD(wParam));
        } else if (LOWORD(wParam) == IDOK) {
            // Enter, where no button said it was the default.
            if (auto* button = dynamic_cast<Win32ButtonPeer*>(Of(GetFocus())))
                button->Press();
        }
        return 0;
    case DM_GETDEFID:
        // Enter presses the button that has the keyboard.
        if (::HWND focus = GetFocus(); focus && dynamic_cast<Win32ButtonPeer*>(Of(focus)) && IsChild(FWindow, focus))
            return MAKELONG(GetDlgCtrlID(focus), DC_HASDEFID);
        return 0;
    case WM_CLOSE:
        Report(WM_CLOSE);
        return 0;
    case WM_SYSCOLORCHANGE:
        Report(CN_SYSCOLORCHANGE);
        break;
    case WM_DPICHANGED: {
        // Moved to a screen of another scale: the size the system suggests
        // for it there, the controls at its pixels.
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(FWindow, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        EnumChildWindows(
            FWindow,
            [](::HWND child, LPARAM) -> BOOL {
                if (Win32Native* control = Of(child); control && control->Window() == child)
                    control->Rescale();
                return TRUE;
            },
            0);
        ApplyGeometry();
        return 0;
    }
    case WM_SYSCOMMAND:
        // The caption's buttons, the taskbar, the window manager.
        if ((wParam & 0xFFF0) == SC_MINIMIZE || (wParam & 0xFFF0) == SC_RESTORE)
            Report(WM_SYSCOMMAND, wParam & 0xFFF0);
        break;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            // The control with the keyboard gets it back when the form is
            // active again, as in a dialog.
            if (::HWND focus = GetFocus(); focus && IsChild(FWindow, focus))
                FFocused = focus;
            // Wine tells a thread that another one has taken the foreground
            // by a message to the window that was in front, read when the
            // thread next reads its queue, and then checks only that the
            // window it went to is no longer in front. Read after the thread
            // has brought another window to the front meanwhile (wine's tray
            // host takes the foreground while it docks an icon just added,
            // and a form is shown at once), it deactivates that window for
            // none: the window stays in front with the window manager's
            // focus, which sends nothing more, and keys reach no window.
            // Nothing else deactivates a form for no window while the form
            // is still the foreground one; it takes the activation back once
            // the deactivation is over.
            if (!lParam && GetForegroundWindow() == FWindow)
                PostMessageW(FWindow, WM_TAKEBACKACTIVATION, 0, 0);
            Report(WM_ACTIVATE, WA_INACTIVE);
            break;
        }
        Report(WM_ACTIVATE, WA_ACTIVE);
        break;
    case WM_TAKEBACKACTIVATION:
        if (!GetActiveWindow() && !GetForegroundWindow() && IsWindowVisible(FWindow) && IsWindowEnabled(FWindow))
            SetForegroundWindow(FWindow);
        return 0;
    case WM_SETFOCUS:
        if (FFocused && IsChild(FWindow, FFocused) && IsWindowVisible(FFocused) && IsWindowEnabled(FFocused))
            ::SetFocus(FFocused);
        else if (::HWND first = GetNextDlgTabItem(FWindow, nullptr, FALSE))
            ::SetFocus(first);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(FWindow, msg, wParam, lParam);
}

void Win32FormPeer::ApplyGeometry()
{
    if (FStyle.Maximized && !FStyle.Border) {
        // The whole screen, taskbar included.
        SetWindowPos(FWindow, nullptr, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    const int dpi = DpiOf(FWindow);
    RECT frame{0, 0, ToDevice(FBounds.Width, dpi), ToDevice(FBounds.Height, dpi)};
    AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongW(FWindow, GWL_STYLE)), FALSE,
                             static_cast<DWORD>(GetWindowLongW(FWindow, GWL_EXSTYLE)), static_cast<UINT>(dpi));
    SetWindowPos(FWindow, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32FormPeer::SetBounds(const TRect& r)
{
    FBounds = r;
    ApplyGeometry();
}

void Win32FormPeer::Show()
{
    if (!FShownOnce && FStyle.CenterOnScreen && !FStyle.Maximized) {
        RECT frame{};
        GetWindowRect(FWindow, &frame);
        const int width = frame.right - frame.left, height = frame.bottom - frame.top;
        SetWindowPos(FWindow, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                     (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    FShownOnce = true;
    ShowWindow(FWindow, FStyle.Maximized && FStyle.Border ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    if (FStyle.Maximized && !FStyle.Border)
        ApplyGeometry();
    SetWindowPos(FWindow, FStyle.StayOnTop ? ZOrderTopMost : ZOrderTop, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Win32FormPeer::SetVisible(bool visible)
{
    FMinimized = FHiddenByMinimize = false;
    if (visible)
        Show();
    else
        ShowWindow(FWindow, SW_HIDE);
}

void Win32FormPeer::SetFocus()
{
    SetWindowPos(FWindow, ZOrderTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetForegroundWindow(FWindow);
    SetActiveWindow(FWindow);
}

// The window with the taskbar's button is minimised; the others leave the
// screen with it and come back when it does.
void Win32FormPeer::SetMinimized(bool minimized)
{
    if (minimized == FMinimized)
        return;
    FMinimized = minimized;
    if (minimized) {
        FHiddenByMinimize = IsWindowVisible(FWindow) && !FInTaskbar;
        if (IsWindowVisible(FWindow))
            ShowWindow(FWindow, FInTaskbar ? SW_MINIMIZE : SW_HIDE);
    } else if (IsIconic(FWindow) || std::exchange(FHiddenByMinimize, false)) {
        Show();
    }
}

void Win32FormPeer::SetInTaskbar(bool inTaskbar)
{
    if (inTaskbar == FInTaskbar)
        return;
    FInTaskbar = inTaskbar;
    const bool shown = IsWindowVisible(FWindow);
    // The taskbar reads the style when the window is shown. Hidden by
    // SetWindowPos, the window keeps the activation it has: ShowWindow
    // would give it to another window for the moment -- under wine to any
    // shown one, another program's too, such as the tray host's icon, which
    // answers later and can take the activation from the form in front.
    if (shown)
        SetWindowPos(FWindow, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    SetWindowLongW(FWindow, GWL_EXSTYLE, static_cast<LONG>(ExtendedStyleOf(FStyle, FInTaskbar)));
    if (shown)
        ShowWindow(FWindow, IsIconic(FWindow) ? SW_SHOWMINNOACTIVE : SW_SHOWNA);
}

void Win32FormPeer::SetCaption(const AnsiString& caption) { SetWindowTextW(FWindow, Wide(caption).c_str()); }

void Win32FormPeer::SetColor(TColor color)
{
    HBRUSH previous = std::exchange(FBrush, CreateSolidBrush(ToColorRef(color)));
    RedrawWindow(FWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    DeleteObject(previous);
}

void Win32FormPeer::SetStyle(const FormStyle& style)
{
    FStyle = style;
    const DWORD state = static_cast<DWORD>(GetWindowLongW(FWindow, GWL_STYLE)) & StateBits;
    SetWindowLongW(FWindow, GWL_STYLE, static_cast<LONG>(StyleOf(style) | state));
    SetWindowLongW(FWindow, GWL_EXSTYLE, static_cast<LONG>(ExtendedStyleOf(style, FInTaskbar)));
    SetWindowPos(FWindow, style.StayOnTop ? ZOrderTopMost : ZOrderNoTopMost, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    ApplyGeometry();
    if (state & WS_VISIBLE)
        Show();
}

void Win32FormPeer::SetOwner(FormPeer* owner)
{
    SetWindowLongPtrW(FWindow, GWLP_HWNDPARENT,
                      reinterpret_cast<LONG_PTR>(owner ? WindowOf(*owner) : FContext.ApplicationOwner));
}

void Win32FormPeer::BringToFront()
{
    SetWindowPos(FWindow, ZOrderTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The taskbar button flashes until the window comes to the foreground.
void Win32FormPeer::RequestAttention()
{
    FLASHWINFO flash{};
    flash.cbSize = sizeof flash;
    flash.hwnd = FWindow;
    flash.dwFlags = FLASHW_ALL | FLASHW_TIMERNOFG;
    FlashWindowEx(&flash);
}

void Win32FormPeer::SetIcon(const std::string& icoFile)
{
    ::HICON big = MakeIcon(icoFile, GetSystemMetrics(SM_CXICON));
    ::HICON small = MakeIcon(icoFile, GetSystemMetrics(SM_CXSMICON));
    if (!big || !small) {
        if (big)
            DestroyIcon(big);
        if (small)
            DestroyIcon(small);
        return;
    }
    SendMessageW(FWindow, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    SendMessageW(FWindow, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
    if (FBigIcon)
        DestroyIcon(FBigIcon);
    if (FSmallIcon)
        DestroyIcon(FSmallIcon);
    FBigIcon = big;
    FSmallIcon = small;
}

// The dialog manager moves the keyboard in the children's z-order.
void Win32FormPeer::SetTabOrder(const std::vector<WindowPeer*>& order)
{
    ::HWND previous = ZOrderTop;
    for (WindowPeer* peer : order) {
        // A control's label just before it.
        for (const ::HWND window : {NativeOf(*peer).Label(), WindowOf(*peer)}) {
            if (!window)
                continue;
            SetWindowPos(window, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            previous = window;
        }
    }
}

}  // namespace vcl
