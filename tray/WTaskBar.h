// The tray icon component: one icon with a tooltip in the taskbar's
// notification area, its mouse notifications turned into a click, a
// double-click and a right-button pop-up menu.
//
// TCustomWinTaskbar holds the state and does all the shell work through
// one NOTIFYICONDATAA record that it fills once and keeps; hIcon in it is
// the only record of whether the icon is in the tray (UpdateIcon adds when
// it is 0, modifies when it is not). The shell's notifications arrive at a
// hidden window of the component's own. TWinTaskbar publishes the
// properties, reports a click on the left button's release and suppresses
// the release that ends a double-click.
//
// The pop-up menu is also handed to the icon for a tray host that draws
// the menu itself (a StatusNotifierItem panel): a choice there runs as a
// choice in the program's own menu does, between the same foreground
// change and posted message.
#pragma once

#include "platform/Vcl.h"

class TCustomWinTaskbar : public TComponent {
public:
    explicit TCustomWinTaskbar(TComponent* AOwner);
    ~TCustomWinTaskbar() override;

    // The shell record, for what the tray was told.
    const NOTIFYICONDATAA& IconData() const { return FIconData; }

    // The notification message the shell sends to the hidden window.
    static constexpr UINT CallbackMessage = WM_USER + 123;

protected:
    AnsiString FHint;
    TIcon* FIcon = nullptr;
    NOTIFYICONDATAA FIconData{};
    TNotifyEvent FOnDblClick;
    TMouseEvent FOnMouseDown;
    TMouseMoveEvent FOnMouseMove;
    TMouseEvent FOnMouseUp;
    HWND FFormHandle = 0;
    TPopupMenu* FPopUpMenu = nullptr;
    bool FShowIcon = false;
    HWND FWindowHandle = 0;

    void Notification(TComponent* AComponent, TOperation Operation) override;
    virtual void DblClick();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);

    void SetHint(AnsiString Value);
    void SetIcon(TIcon* Value);
    void SetShowIcon(bool Value);
    void UpdateIcon();
    void WndProc(TMessage& Message);
    void DoPopup(int X, int Y);
    void SetPopUpMenu(TPopupMenu* Value);

private:
    // The pop-up sequence around the menu's showing: `show` pops it up, or
    // runs the choice a tray host's own menu made.
    void RunPopUpMenu(const std::function<void(TPopupMenu&)>& show);
};

class TWinTaskbar : public TCustomWinTaskbar {
public:
    explicit TWinTaskbar(TComponent* AOwner) : TCustomWinTaskbar(AOwner) {}

    // published
    TProp<AnsiString, TWinTaskbar> Hint{this, &TWinTaskbar::GetHint, &TWinTaskbar::PutHint};
    TProp<TIcon*, TWinTaskbar> Icon{this, &TWinTaskbar::GetIcon, &TWinTaskbar::PutIcon};
    TProp<TNotifyEvent, TWinTaskbar> OnClick{this, &TWinTaskbar::GetOnClick, &TWinTaskbar::PutOnClick};
    TProp<TNotifyEvent, TWinTaskbar> OnDblClick{this, &TWinTaskbar::GetOnDblClick, &TWinTaskbar::PutOnDblClick};
    TProp<TPopupMenu*, TWinTaskbar> PopUpMenu{this, &TWinTaskbar::GetPopUpMenu, &TWinTaskbar::PutPopUpMenu};
    TProp<bool, TWinTaskbar> ShowIcon{this, &TWinTaskbar::GetShowIcon, &TWinTaskbar::PutShowIcon};

    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }
    static const ClassInfo& StaticClassInfo();

protected:
    void DblClick() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    TNotifyEvent FOnClick;
    bool FDblClicked = false;

    void Click();

    AnsiString GetHint() const { return FHint; }
    void PutHint(AnsiString Value) { SetHint(std::move(Value)); }
    TIcon* GetIcon() const { return FIcon; }
    void PutIcon(TIcon* Value) { SetIcon(Value); }
    TNotifyEvent GetOnClick() const { return FOnClick; }
    void PutOnClick(TNotifyEvent Value) { FOnClick = std::move(Value); }
    TNotifyEvent GetOnDblClick() const { return FOnDblClick; }
    void PutOnDblClick(TNotifyEvent Value) { FOnDblClick = std::move(Value); }
    TPopupMenu* GetPopUpMenu() const { return FPopUpMenu; }
    void PutPopUpMenu(TPopupMenu* Value) { SetPopUpMenu(Value); }
    bool GetShowIcon() const { return FShowIcon; }
    void PutShowIcon(bool Value) { SetShowIcon(Value); }
};
