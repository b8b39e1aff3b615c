/*
 * Keeps a popup menu and its items linked both ways, so a change made on either side reaches the
 * tray icon that shows the menu. Item setters call the menu's Changed, which sends a fresh list of
 * item data to the tray backend while a tray window is set. A choice, made by position, ends in
 * ClickItem, which runs the item's handler. Popup shows the same data at a point and waits in a
 * nested loop until the menu closes.
 */
#include "platform/Menus.h"

#include "platform/Backend.h"
#include "platform/Controls.h"
#include "platform/Messages.h"
#include "platform/NestedLoop.h"

#include <algorithm>

namespace vcl {

void TMenuItem::Click()
{
    if (OnClick)
        OnClick(this);
}

TMenuItem::~TMenuItem()
{
    if (FMenu)
        FMenu->Remove(this);
}

void TMenuItem::SetCaption(AnsiString value)
{
    if (value == FCaption)
        return;
    FCaption = std::move(value);
    if (FMenu)
        FMenu->Changed();
}

void TMenuItem::SetEnabled(bool value)
{
    if (value == FEnabled)
        return;
    FEnabled = value;
    if (FMenu)
        FMenu->Changed();
}

TPopupMenu::~TPopupMenu()
{
    // Must come while the fields still name the icon: it sends the tray an empty item list. The
    // items are then unlinked, so one destroyed later doesn't call Remove on a dead menu.
    SetTrayIcon(0, 0);
    for (TMenuItem* item : FItems)
        item->FMenu = nullptr;
}

void TPopupMenu::Add(TMenuItem* item)
{
    FItems.push_back(item);
    item->FMenu = this;
    Changed();
}

std::vector<MenuItemData> TPopupMenu::ItemData() const
{
    std::vector<MenuItemData> items;
    // Disabled items are included too, so a position in this list is also an index into FItems.
    for (const TMenuItem* item : FItems)
        items.push_back({ParseAccelerators(item->FCaption), item->FEnabled});
    return items;
}

void TPopupMenu::Changed()
{
    if (FTrayWindow)
        CurrentBackend().Tray().SetMenu(FTrayWindow, FTrayId, ItemData());
}

void TPopupMenu::SetTrayIcon(HWND window, UINT id)
{
    if (window == FTrayWindow && id == FTrayId)
        return;
    // The old icon's menu is emptied before the fields are overwritten, since they are what
    // identifies it. A zero window means no icon, and Changed then sends nothing.
    if (FTrayWindow)
        CurrentBackend().Tray().SetMenu(FTrayWindow, FTrayId, {});
    FTrayWindow = window;
    FTrayId = id;
    Changed();
}

void TPopupMenu::ClickItem(int index)
{
    if (index < 0 || index >= Count())
        return;
    TMenuItem* item = Items(index);
    if (item->FEnabled)
        MessageLoop::Current().Guard([item] { item->Click(); });
}

bool TPopupMenu::AdoptChild(TComponent* child)
{
    auto* item = dynamic_cast<TMenuItem*>(child);
    if (!item)
        return false;
    Add(item);
    return true;
}

void TPopupMenu::Remove(TMenuItem* item)
{
    std::erase(FItems, item);
    item->FMenu = nullptr;
    Changed();
}

void TPopupMenu::Notification(TComponent* component, TOperation operation)
{
    if (operation == TOperation::opRemove && std::erase(FItems, component))
        Changed();
}

void TPopupMenu::Popup(int X, int Y)
{
    // A menu that is open stays the one open (a second right click on the
    // tray icon while it shows).
    if (FPopupLoop.InLoop())
        return;
    // Messages handled while the menu is open may add or remove items, so the choice is looked up
    // in the list as it stood at opening.
    const std::vector<TMenuItem*> shown = FItems;
    int chosen = -1;
    {
        NestedLoop loop(&FPopupLoop);
        bool closed = false;
        const HWND handle = loop.Receive([&](TMessage& message) {
            if (message.Msg == CN_MENUCLOSED) {
                closed = true;
                // WParam counts from 1: 3 gives index 2, and 0 gives -1, no choice.
                chosen = static_cast<int>(message.WParam) - 1;
            }
        });
        const std::unique_ptr<PopupMenuPeer> peer = CurrentBackend().CreatePopupMenu(handle);
        peer->Popup({X, Y}, ItemData());
        loop.RunUntil([&closed] { return closed; });
        // Leaves before any member is read again.
        if (loop.HostGone())
            return;
    }
    if (chosen < 0 || chosen >= static_cast<int>(shown.size()))
        return;
    // The chosen item, if it is still one of the menu's.
    const auto now = std::find(FItems.begin(), FItems.end(), shown[static_cast<size_t>(chosen)]);
    // The index is worked out afresh: if C was chosen from A, B, C and A has since gone, C is
    // clicked at 1, not 2.
    if (now != FItems.end())
        ClickItem(static_cast<int>(now - FItems.begin()));
}

const ClassInfo& TMenuItem::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TMenuItem>("TMenuItem", TComponent::StaticClassInfo())
            .Creatable()
            .Prop("Caption", [](TMenuItem& m, const PropValue& v) { m.Caption = v.AsString(); })
            .Prop("Enabled", [](TMenuItem& m, const PropValue& v) { m.Enabled = v.AsBool(); })
            .Prop("ShortCut", [](TMenuItem& m, const PropValue& v) { m.ShortCut = v.AsInt(); })
            .Event("OnClick", [](TMenuItem& m, TNotifyEvent e) { m.OnClick = std::move(e); })
            .Build();
    return info;
}

const ClassInfo& TPopupMenu::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TPopupMenu>("TPopupMenu", TComponent::StaticClassInfo()).Creatable().Build();
    return info;
}

namespace {
const ClassRegistration registration{&TMenuItem::StaticClassInfo, &TPopupMenu::StaticClassInfo};
}  // namespace

}  // namespace vcl
