// Pop-up menus and their items.
//
// A TPopupMenu holds TMenuItems in order; items belong to the form like
// every component and are nested in the menu by its description. Popup
// shows the menu at a screen point and runs the menu's own loop -- "until
// the menu has closed, handle one message" -- so timers and other input
// go on meanwhile; then it runs the chosen item's OnClick under the guard.
// An item or the menu destroyed while the menu is open is never touched
// again.
#pragma once

#include "platform/Classes.h"
#include "platform/ClassInfo.h"

#include <vector>

namespace vcl {

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

    AnsiString Caption;  // '&' marks the accelerator
    int ShortCut = 0;    // none
    TNotifyEvent OnClick;

    void Click();

    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }
    static const ClassInfo& StaticClassInfo();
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

    bool AdoptChild(TComponent* child) override;

    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }
    static const ClassInfo& StaticClassInfo();

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    std::vector<TMenuItem*> FItems;
    // While the menu is open: where to tell its loop that it is gone.
    bool* FPopupDestroyed = nullptr;
};

}  // namespace vcl
