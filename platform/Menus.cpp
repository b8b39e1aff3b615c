#include "platform/Menus.h"

#include "platform/Backend.h"
#include "platform/Controls.h"
#include "platform/Messages.h"

#include <algorithm>

namespace vcl {

void TMenuItem::Click()
{
    if (OnClick)
        OnClick(this);
}

TPopupMenu::~TPopupMenu()
{
    if (FPopupDestroyed)
        *FPopupDestroyed = true;
}

void TPopupMenu::Add(TMenuItem* item) { FItems.push_back(item); }

bool TPopupMenu::AdoptChild(TComponent* child)
{
    auto* item = dynamic_cast<TMenuItem*>(child);
    if (!item)
        return false;
    Add(item);
    return true;
}

void TPopupMenu::Notification(TComponent* component, TOperation operation)
{
    if (operation == TOperation::opRemove)
        std::erase(FItems, component);
}

void TPopupMenu::Popup(int X, int Y)
{
    MessageLoop& loop = MessageLoop::Current();
    bool destroyed = false, closed = false;
    int chosen = -1;
    const HWND handle = loop.NewHandle();
    loop.Join(handle, [&](TMessage& message) {
        if (message.Msg == CN_MENUCLOSED) {
            closed = true;
            chosen = static_cast<int>(message.WParam) - 1;
        }
    });
    std::vector<TMenuItem*> shown = FItems;
    std::vector<AcceleratedText> captions;
    for (TMenuItem* item : shown)
        captions.push_back(ParseAccelerators(item->Caption));
    FPopupDestroyed = &destroyed;
    struct Close {
        TPopupMenu* Menu;
        HWND Handle;
        bool& Destroyed;
        std::unique_ptr<PopupMenuPeer> Peer;
        ~Close()
        {
            Peer.reset();
            MessageLoop::Current().Leave(Handle);
            if (!Destroyed)
                Menu->FPopupDestroyed = nullptr;
        }
    } close{this, handle, destroyed, CurrentBackend().CreatePopupMenu(handle)};
    close.Peer->Popup({X, Y}, captions);
    while (!closed && !destroyed && !loop.Terminated())
        loop.HandleOne();
    if (destroyed || chosen < 0 || chosen >= static_cast<int>(shown.size()))
        return;
    // The chosen item, if it is still one of the menu's.
    TMenuItem* item = shown[static_cast<size_t>(chosen)];
    if (std::find(FItems.begin(), FItems.end(), item) != FItems.end())
        loop.Guard([item] { item->Click(); });
}

const ClassInfo& TMenuItem::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TMenuItem>("TMenuItem", TComponent::StaticClassInfo())
            .Creatable()
            .Prop("Caption", [](TMenuItem& m, const PropValue& v) { m.Caption = v.AsString(); })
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
