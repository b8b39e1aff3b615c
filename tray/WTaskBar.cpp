/*
 * Keeps an icon in the notification area in step with the component's properties and turns the
 * shell's mouse messages into events. The setters for hint, icon and visibility edit the shared
 * FIconData and then call UpdateIcon, the one place that talks to the shell. In the other
 * direction, WndProc receives the messages at the hidden window and calls the virtual mouse
 * methods, which TWinTaskbar overrides to reach Click or the pop-up menu. In design mode no hidden
 * window is made, and FWindowHandle stays 0.
 */
#include "tray/WTaskBar.h"

#include <cstring>

namespace {

// Tells the shell which fields to read: the callback message, the icon and the tip. Every call
// sends all three, so a change of the tip sends the icon again as well.
constexpr UINT TrayFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;

}  // namespace

// --------------------------------------------------------- TCustomWinTaskbar

TCustomWinTaskbar::TCustomWinTaskbar(TComponent* AOwner) : TComponent(AOwner)
{
    FIcon = new TIcon;
    // The component lives on a form: it needs the form's window for the
    // foreground change and the pop-up menu's message.
    if (!AOwner) {
        // A constructor that throws does not get its own destructor run, so the icon is freed by
        // hand here and in the next check.
        delete FIcon;
        throw EInvalidOperation(AnsiString("A tray icon needs an owner form"));
    }
    auto* form = dynamic_cast<TForm*>(AOwner);
    if (!form) {
        delete FIcon;
        throw EInvalidCast();
    }
    FFormHandle = form->Handle();
    if (!Designing()) {
        FWindowHandle = AllocateHWnd([this](TMessage& Message) { WndProc(Message); });
        FIconData.cbSize = sizeof(NOTIFYICONDATAA);
        FIconData.hWnd = FWindowHandle;
        // The shell knows the icon by the window and this number together; SetPopUpMenu hands the
        // same pair to the menu.
        FIconData.uID = 0;
        FIconData.uFlags = TrayFlags;
        FIconData.uCallbackMessage = CallbackMessage;
        FIconData.hIcon = 0;
        std::memset(FIconData.szTip, 0, sizeof FIconData.szTip);
    }
}

TCustomWinTaskbar::~TCustomWinTaskbar()
{
    // The order matters: the icon leaves the tray and the menu forgets the window while that
    // window still exists, and the window goes last. The menu itself is not deleted, as the
    // component does not own it.
    SetShowIcon(false);
    SetPopUpMenu(nullptr);
    delete FIcon;
    if (FWindowHandle)
        DeallocateHWnd(FWindowHandle);
}

void TCustomWinTaskbar::SetShowIcon(bool Value)
{
    FShowIcon = Value;
    UpdateIcon();
}

void TCustomWinTaskbar::SetHint(AnsiString Value)
{
    if (!Designing() && Value != FHint) {
        // The field holds 63 bytes and the closing zero; a longer tip is
        // cut on a character edge.
        const std::string_view tip = Cp932Prefix(Value.Bytes(), sizeof FIconData.szTip - 1);
        // Clears the whole field first, so a shorter tip leaves no tail of the longer one and the
        // closing zero is always there.
        std::memset(FIconData.szTip, 0, sizeof FIconData.szTip);
        std::memcpy(FIconData.szTip, tip.data(), tip.size());
        UpdateIcon();
    }
    // Comes last because it moves from Value, which the tip above is cut from. FHint keeps the
    // full text even when the tip was shortened.
    FHint = std::move(Value);
}

void TCustomWinTaskbar::SetIcon(TIcon* Value)
{
    FIcon->Assign(Value);
    if (Designing())
        return;
    FIconData.hIcon = 0;
    if (FShowIcon && Value)
        FIconData.hIcon = FIcon->Handle();
    UpdateIcon();
}

void TCustomWinTaskbar::UpdateIcon()
{
    if (FShowIcon && !FIcon->Empty()) {
        // Has to be read before the next line overwrites hIcon.
        const bool present = FIconData.hIcon != 0;
        FIconData.hIcon = FIcon->Handle();
        Shell_NotifyIconA(present ? NIM_MODIFY : NIM_ADD, &FIconData);
    } else {
        // The zero makes the next showing add the icon anew. Deleting goes by window and number,
        // so the cleared handle does no harm.
        FIconData.hIcon = 0;
        Shell_NotifyIconA(NIM_DELETE, &FIconData);
    }
}

// For the callback message, LParam holds the mouse message itself and no position, which is why
// the cursor is asked for.
void TCustomWinTaskbar::WndProc(TMessage& Message)
{
    TPoint cursor;
    GetCursorPos(&cursor);
    // A choice made in a menu the tray host drew: LParam carries the item's number for ClickItem.
    if (Message.Msg == CN_TRAYMENUCHOICE) {
        RunPopUpMenu([&Message](TPopupMenu& menu) { menu.ClickItem(static_cast<int>(Message.LParam)); });
        return;
    }
    if (Message.Msg != CallbackMessage) {
        Message.Result = DefWindowProcA(FWindowHandle, Message.Msg, Message.WParam, Message.LParam);
        return;
    }
    // The shell's message brings no key state, so handlers get an empty shift state.
    const TShiftState Shift = 0;
    switch (Message.LParam) {
    case WM_MOUSEMOVE: MouseMove(Shift, cursor.X, cursor.Y); break;
    case WM_LBUTTONDOWN: MouseDown(mbLeft, Shift, cursor.X, cursor.Y); break;
    case WM_LBUTTONUP: MouseUp(mbLeft, Shift, cursor.X, cursor.Y); break;
    case WM_RBUTTONDOWN: MouseDown(mbRight, Shift, cursor.X, cursor.Y); break;
    case WM_RBUTTONUP: MouseUp(mbRight, Shift, cursor.X, cursor.Y); break;
    case WM_MBUTTONDOWN: MouseDown(mbMiddle, Shift, cursor.X, cursor.Y); break;
    case WM_MBUTTONUP: MouseUp(mbMiddle, Shift, cursor.X, cursor.Y); break;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: DblClick(); break;
    default: break;
    }
}

void TCustomWinTaskbar::DoPopup(int X, int Y)
{
    RunPopUpMenu([X, Y](TPopupMenu& menu) { menu.Popup(X, Y); });
}

void TCustomWinTaskbar::RunPopUpMenu(const std::function<void(TPopupMenu&)>& show)
{
    if (!FPopUpMenu)
        return;
    // Windows closes a tray menu on a click elsewhere only if its owner is in the foreground. The
    // message posted afterwards is the usual companion step, without which the menu may vanish at
    // once the next time.
    SetForegroundWindow(FFormHandle);
    show(*FPopUpMenu);
    PostMessageA(FFormHandle, WM_USER, 0, 0);
}

void TCustomWinTaskbar::SetPopUpMenu(TPopupMenu* Value)
{
    // The old menu is told to forget the window before the pointer to it is replaced; afterwards
    // it could no longer be reached from here.
    if (FPopUpMenu && FWindowHandle)
        FPopUpMenu->SetTrayIcon(0, 0);
    FPopUpMenu = Value;
    if (FPopUpMenu && FWindowHandle)
        FPopUpMenu->SetTrayIcon(FWindowHandle, FIconData.uID);
}

void TCustomWinTaskbar::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    // The menu is going away, so the pointer is dropped without calling SetTrayIcon on it. A later
    // RunPopUpMenu then finds null and does nothing.
    if (Operation == TOperation::opRemove && AComponent == FPopUpMenu)
        FPopUpMenu = nullptr;
}

void TCustomWinTaskbar::DblClick()
{
    if (FOnDblClick)
        FOnDblClick(this);
}

void TCustomWinTaskbar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (FOnMouseDown)
        FOnMouseDown(this, Button, Shift, X, Y);
}

void TCustomWinTaskbar::MouseMove(TShiftState Shift, int X, int Y)
{
    if (FOnMouseMove)
        FOnMouseMove(this, Shift, X, Y);
}

void TCustomWinTaskbar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (FOnMouseUp)
        FOnMouseUp(this, Button, Shift, X, Y);
}

// ---------------------------------------------------------------- TWinTaskbar

void TWinTaskbar::Click()
{
    if (!FOnClick)
        return;
    SetForegroundWindow(FFormHandle);
    FOnClick(this);
}

void TWinTaskbar::DblClick()
{
    if (!FOnDblClick)
        return;
    // Set before the handler runs, because a handler that processes messages, such as one showing
    // a dialog, may let the button's release in. Without a handler the flag stays clear and that
    // release counts as another click.
    FDblClicked = true;
    SetForegroundWindow(FFormHandle);
    FOnDblClick(this);
}

// Opens the menu on the press, not the release. The base method is not called, so FOnMouseDown is
// not raised from here.
void TWinTaskbar::MouseDown(TMouseButton Button, TShiftState, int X, int Y)
{
    if (Button == mbRight)
        DoPopup(X, Y);
}

// A left double-click arrives as press, release, double-click, release: the first release calls
// Click, and the second just clears the flag.
void TWinTaskbar::MouseUp(TMouseButton Button, TShiftState, int, int)
{
    if (Button != mbLeft)
        return;
    if (FDblClicked)
        FDblClicked = false;
    else
        Click();
}

const ClassInfo& TWinTaskbar::StaticClassInfo()
{
    // Built once, on the first call. Setting Icon.Data does not call UpdateIcon, so the loaded
    // picture reaches the tray with a later call, such as the one ShowIcon's setter makes.
    static const ClassInfo info =
        ClassBuilder<TWinTaskbar>("TWinTaskbar", TComponent::StaticClassInfo())
            .Creatable()
            .Prop("Hint", [](TWinTaskbar& t, const PropValue& v) { t.Hint = v.AsString(); })
            // The picture goes straight into the icon object, as loading does.
            .Prop("Icon.Data", [](TWinTaskbar& t, const PropValue& v) { t.FIcon->SetData(v.AsIcon()); })
            .Event("OnClick", [](TWinTaskbar& t, TNotifyEvent e) { t.FOnClick = std::move(e); })
            .Event("OnDblClick", [](TWinTaskbar& t, TNotifyEvent e) { t.FOnDblClick = std::move(e); })
            .Reference("PopUpMenu",
                       [](TWinTaskbar& t, TComponent* c) {
                           // The cast gives null for a null component as well as for one of
                           // another type, and both are refused.
                           auto* menu = dynamic_cast<TPopupMenu*>(c);
                           if (!menu)
                               throw PropValue::ValueError{"not a pop-up menu"};
                           t.SetPopUpMenu(menu);
                       })
            .Prop("ShowIcon", [](TWinTaskbar& t, const PropValue& v) { t.SetShowIcon(v.AsBool()); })
            .Build();
    return info;
}

namespace {
const ClassRegistration registration{&TWinTaskbar::StaticClassInfo};
}  // namespace
