// Pop-up menus and their items.
//
// A TPopupMenu holds TMenuItems in order; items belong to the form like
// every component and are nested in the menu by its description. Popup
// shows the menu at a screen point and runs the menu's own loop -- "until
// the menu has closed, handle one message" -- so timers and other input
// go on meanwhile; then it runs the chosen item's OnClick under the guard.
// An item or the menu destroyed while the menu is open is never touched
// again, and a disabled item is never clicked.
//
// A menu may also be handed to a tray icon, for a tray host that draws the
// icon's menu itself: the menu hands its items to the notification area
// then and at every change of them (an item added or gone, a caption or
// the enabled state changed), until it is handed to none or destroyed.
#pragma once

#include "platform/Backend.h"
#include "platform/ClassInfo.h"
#include "platform/Classes.h"
#include "platform/NestedLoop.h"

#include <vector>

// <windows.h> makes a macro of GetClassInfo: see WinTypes.h.
#pragma push_macro("GetClassInfo")
#undef GetClassInfo

namespace vcl {

class TPopupMenu;

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}
    ~TMenuItem() override;

    // '&' marks the accelerator.
    TProp<AnsiString, TMenuItem> Caption{this, &TMenuItem::GetCaption, &TMenuItem::SetCaption};
    TProp<bool, TMenuItem> Enabled{this, &TMenuItem::GetEnabled, &TMenuItem::SetEnabled};
    int ShortCut = 0;  // none
    TNotifyEvent OnClick;

    void Click();

    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }
    static const ClassInfo& StaticClassInfo();

private:
    friend class TPopupMenu;
    AnsiString GetCaption() const { return FCaption; }
    void SetCaption(AnsiString value);
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool value);

    AnsiString FCaption;
    bool FEnabled = true;
    TPopupMenu* FMenu = nullptr;  // the menu it is an item of
};

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* AOwner) : TComponent(AOwner) {}
    ~TPopupMenu() override;

    int Count() const { return static_cast<int>(FItems.size()); }
    TMenuItem* Items(int i) const { return FItems.at(static_cast<size_t>(i)); }
    void Add(TMenuItem* item);

    // Shows the menu at (X, Y) and returns when it has closed.
    void Popup(int X, int Y);

    // Hands the items to the tray icon (window, id), now and whenever they
    // change; window 0: to none. The menu is handed to one icon at a time.
    void SetTrayIcon(HWND window, UINT id);
    // Runs the OnClick of the item at index, as a choice in the shown menu
    // does: under the guard, and not for a disabled item or no item.
    void ClickItem(int index);

    bool AdoptChild(TComponent* child) override;

    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }
    static const ClassInfo& StaticClassInfo();

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TMenuItem;
    std::vector<MenuItemData> ItemData() const;
    void Changed();  // the items changed: tells the tray icon
    void Remove(TMenuItem* item);

    std::vector<TMenuItem*> FItems;
    HWND FTrayWindow = 0;
    UINT FTrayId = 0;
    LoopHost FPopupLoop;
};

}  // namespace vcl

#pragma pop_macro("GetClassInfo")
