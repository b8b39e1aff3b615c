/*
 * Keeps the state of the label and combo box in their own fields and mirrors it to a native peer,
 * while the button adds only its size, peer and caption. Combo box setters work without a window:
 * they store the value, and InitPeer sends it once a peer exists. In the other direction, WndProc
 * turns the user's choice or typing into the same fields and then calls OnChange. Each
 * StaticClassInfo describes what a form description may set, and the object at the end registers
 * all three classes.
 */
#include "platform/StdCtrls.h"

namespace vcl {

// ------------------------------------------------------------------ TLabel

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner)
{
    // A starting size only: with AutoSize on, the next change of caption or font replaces it.
    FBounds.Width = 65;
    FBounds.Height = 17;
}

void TLabel::SetAutoSize(bool v)
{
    // Turning it on fits the label at once; turning it off leaves the size it has.
    FAutoSize = v;
    AdjustSize();
}

void TLabel::FontChanged()
{
    TControl::FontChanged();
    AdjustSize();
}

void TLabel::AdjustSize()
{
    if (!FAutoSize)
        return;
    // The desktop measures the text, not the peer, so a label can be sized before it has a window.
    const TSize extent = CurrentBackend().Desktop().TextExtent(NativeFont(), ParseAccelerators(GetCaption()).Shown);
    SetBounds(GetLeft(), GetTop(), extent.Width, extent.Height);
}

std::unique_ptr<WindowPeer> TLabel::CreatePeer(Backend& backend, WindowPeer* parent, HWND handle,
                                               const std::string& name)
{
    return backend.CreateLabel(*parent, handle, name);
}

void TLabel::SendCaption() { PeerAs<LabelPeer>()->SetCaption(ParseAccelerators(GetCaption())); }

void TLabel::SetFocusControl(TWinControl* control)
{
    FFocusControl = control;
    SendFocusControl();
}

void TLabel::InitPeer()
{
    TControl::InitPeer();
    SendFocusControl();
}

// Sent once both have windows: whichever of the two is made last.
void TLabel::SendFocusControl()
{
    // SetFocusControl, InitPeer and SiblingsCreated all come here. A call made too early does
    // nothing, and a later one sends the link.
    if (Peer() && FFocusControl && FFocusControl->HandleAllocated())
        PeerAs<LabelPeer>()->SetFocusControl(*FFocusControl->Peer());
}

void TLabel::Notification(TComponent* component, TOperation operation)
{
    // The label does not own this control, so the pointer is cleared on removal; SendFocusControl
    // would otherwise follow it to a destroyed object.
    if (operation == TOperation::opRemove && component == FFocusControl)
        FFocusControl = nullptr;
}

const ClassInfo& TLabel::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TLabel>("TLabel", TControl::StaticClassInfo())
            .Creatable()
            .Prop("AutoSize", [](TLabel& l, const PropValue& v) { l.AutoSize = v.AsBool(); })
            .Reference("FocusControl",
                       [](TLabel& l, TComponent* c) {
                           // A reference may name any component; one that is not a TWinControl
                           // gives null here and is refused.
                           auto* wc = dynamic_cast<TWinControl*>(c);
                           if (!wc)
                               throw PropValue::ValueError{"not a control that takes the focus"};
                           l.SetFocusControl(wc);
                       })
            .Build();
    return info;
}

// ----------------------------------------------------------------- TButton

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner)
{
    FBounds.Width = 75;
    FBounds.Height = 25;
}

std::unique_ptr<WindowPeer> TButton::CreatePeer(Backend& backend, WindowPeer* parent, HWND handle,
                                                const std::string& name)
{
    return backend.CreateButton(*parent, handle, name);
}

void TButton::SendCaption() { PeerAs<ButtonPeer>()->SetCaption(ParseAccelerators(GetCaption())); }

const ClassInfo& TButton::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TButton>("TButton", TWinControl::StaticClassInfo()).Creatable().Build();
    return info;
}

// --------------------------------------------------------------- TComboBox

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner), Items(new TStrings)
{
    FBounds.Width = 145;
    FBounds.Height = 23;
    // An edit field and its list are in the window colour.
    Color = clWindow;
    // The callback holds `this`. The combo box owns Items and deletes it in its destructor.
    Items->OnChange = [this] { ItemsChanged(); };
}

TComboBox::~TComboBox() { delete Items; }

void TComboBox::ItemsChanged()
{
    // The items go before the index, which must refer to the new list.
    if (auto* peer = PeerAs<ComboBoxPeer>())
        peer->SetItems(Items->Shared());
    // A change of the items leaves nothing chosen, as a reloaded list would.
    if (FItemIndex >= Items->Count())
        SetItemIndex(-1);
    else if (auto* peer = PeerAs<ComboBoxPeer>())
        peer->SetItemIndex(FItemIndex);
}

void TComboBox::SetItemIndex(int index)
{
    if (index < 0 || index >= Items->Count())
        index = -1;
    FItemIndex = index;
    // The text follows the index, so choosing nothing also clears whatever was typed.
    FText = index >= 0 ? Items->Strings(index) : AnsiString();
    if (auto* peer = PeerAs<ComboBoxPeer>()) {
        peer->SetItemIndex(FItemIndex);
        if (FStyle == csDropDown)
            peer->SetEditText(FText);
    }
}

void TComboBox::SetText(AnsiString text)
{
    // Only the text changes: unlike typing, setting it from code does not look for a matching
    // item, and FItemIndex stays.
    FText = std::move(text);
    if (auto* peer = PeerAs<ComboBoxPeer>(); peer && FStyle == csDropDown)
        peer->SetEditText(FText);
}

void TComboBox::SetStyle(TComboBoxStyle style)
{
    FStyle = style;
    if (auto* peer = PeerAs<ComboBoxPeer>())
        peer->SetStyle(style != csDropDownList, MaxLength);
}

std::unique_ptr<WindowPeer> TComboBox::CreatePeer(Backend& backend, WindowPeer* parent, HWND handle,
                                                  const std::string& name)
{
    return backend.CreateComboBox(*parent, handle, name);
}

// GetColor may give a system colour such as clWindow, so it is resolved to RGB when sent.
void TComboBox::SendColor() { PeerAs<ComboBoxPeer>()->SetColor(ColorToRGB(GetColor())); }

void TComboBox::InitPeer()
{
    // The base class goes first, then the stored state in order: the index needs the items to be
    // there, and the text goes last so that text matching no item is what the edit field is left
    // with.
    TWinControl::InitPeer();
    auto* peer = PeerAs<ComboBoxPeer>();
    peer->SetStyle(FStyle != csDropDownList, MaxLength);
    peer->SetItems(Items->Shared());
    peer->SetItemIndex(FItemIndex);
    if (FStyle == csDropDown)
        peer->SetEditText(FText);
}

void TComboBox::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case CN_SELECT: {
        const int index = static_cast<int>(message.WParam);
        // An index outside the present list is ignored without calling OnChange.
        if (index < 0 || index >= Items->Count())
            return;
        // The fields are set directly, not through SetItemIndex, so the choice is not sent back to
        // the peer that reported it. Both are set before Changed, so the handler reads the new
        // values.
        FItemIndex = index;
        FText = Items->Strings(index);
        Changed();
        break;
    }
    case CN_EDITED: {
        if (FStyle != csDropDown)
            return;
        // LParam points to the text inside the loop's current input event, valid only during this
        // delivery; FText takes its own copy.
        const AnsiString& typed = *reinterpret_cast<const AnsiString*>(message.LParam);
        auto* peer = PeerAs<ComboBoxPeer>();
        // The edit field holds at most MaxLength bytes, cut on a
        // character edge.
        FText = AnsiString(Cp932Prefix(typed.Bytes(), MaxLength));
        // The field is rewritten only when the text was cut. Of 300 bytes typed, 255 are kept, or
        // 254 if bytes 255 and 256 form one character.
        if (FText.Length() < typed.Length())
            peer->SetEditText(FText);
        // Typing an item's exact text chooses it; any other text chooses
        // nothing.
        FItemIndex = Items->IndexOf(FText);
        peer->SetItemIndex(FItemIndex);
        Changed();
        break;
    }
    default:
        TWinControl::WndProc(message);
    }
}

const ClassInfo& TComboBox::StaticClassInfo()
{
    // Values from a description go through the same setters as code does. ItemIndex therefore
    // needs Items to be loaded already: with an empty list, an index of 2 becomes -1.
    static const ClassInfo info =
        ClassBuilder<TComboBox>("TComboBox", TWinControl::StaticClassInfo())
            .Creatable()
            .Prop("Style",
                  [](TComboBox& c, const PropValue& v) {
                      c.Style = v.AsEnum<TComboBoxStyle>({{"csDropDown", csDropDown},
                                                          {"csSimple", csSimple},
                                                          {"csDropDownList", csDropDownList},
                                                          {"csOwnerDrawFixed", csOwnerDrawFixed},
                                                          {"csOwnerDrawVariable", csOwnerDrawVariable}});
                  })
            .Prop("Items", [](TComboBox& c, const PropValue& v) { c.Items->Assign(v.AsList()); })
            .Prop("ItemIndex", [](TComboBox& c, const PropValue& v) { c.ItemIndex = v.AsInt(); })
            .Prop("Text", [](TComboBox& c, const PropValue& v) { c.Text = v.AsString(); })
            .Prop("ItemHeight", [](TComboBox& c, const PropValue& v) { c.ItemHeight = v.AsInt(); })
            .Prop("ImeName", [](TComboBox& c, const PropValue& v) { c.ImeName = v.AsString(); })
            .Event("OnChange", [](TComboBox& c, TNotifyEvent e) { c.OnChange = std::move(e); })
            .Build();
    return info;
}

namespace {
// Constructed during static initialisation, with no call needed from elsewhere. It is given
// function addresses, and each ClassInfo is a local static built on the first call, base class
// first, so the order in which source files are initialised does not matter to them.
const ClassRegistration registration{&TLabel::StaticClassInfo, &TButton::StaticClassInfo,
                                     &TComboBox::StaticClassInfo};
}  // namespace

}  // namespace vcl
