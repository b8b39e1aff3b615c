#include "platform/StdCtrls.h"

#include "platform/ExtCtrls.h"

namespace vcl {

// ------------------------------------------------------------------ TLabel

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner)
{
    FBounds.Width = 65;
    FBounds.Height = 17;
}

void TLabel::SetAutoSize(bool v)
{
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
    const TSize extent = CurrentBackend().TextExtent(NativeFont(), StripAccelerators(GetCaption()));
    SetBounds(GetLeft(), GetTop(), extent.Width, extent.Height);
}

const ClassInfo& TLabel::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TLabel>("TLabel", TControl::StaticClassInfo())
            .Creatable()
            .Prop("AutoSize", [](TLabel& l, const PropValue& v) { l.AutoSize = v.AsBool(); })
            .Build();
    return info;
}

// ----------------------------------------------------------------- TButton

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner)
{
    FBounds.Width = 75;
    FBounds.Height = 25;
}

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
    Items->OnChange = [this] { ItemsChanged(); };
}

TComboBox::~TComboBox() { delete Items; }

void TComboBox::ItemsChanged()
{
    Native([&](Backend& b, WindowId id) { b.SetItems(id, Items->Items()); });
    // A change of the items leaves nothing chosen, as a reloaded list would.
    if (FItemIndex >= Items->Count())
        SetItemIndex(-1);
    else
        Native([&](Backend& b, WindowId id) { b.SetItemIndex(id, FItemIndex); });
}

void TComboBox::SetItemIndex(int index)
{
    if (index < 0 || index >= Items->Count())
        index = -1;
    FItemIndex = index;
    FText = index >= 0 ? Items->Strings(index) : AnsiString();
    Native([&](Backend& b, WindowId id) {
        b.SetItemIndex(id, FItemIndex);
        if (FStyle == csDropDown)
            b.SetText(id, FText);
    });
}

void TComboBox::SetText(AnsiString text)
{
    FText = std::move(text);
    if (FStyle == csDropDown)
        Native([&](Backend& b, WindowId id) { b.SetText(id, FText); });
}

void TComboBox::SetStyle(TComboBoxStyle style)
{
    FStyle = style;
    Native([&](Backend& b, WindowId id) { b.SetComboStyle(id, style != csDropDownList, MaxLength); });
}

void TComboBox::InitNative(Backend& b)
{
    TWinControl::InitNative(b);
    b.SetComboStyle(Handle(), FStyle != csDropDownList, MaxLength);
    b.SetItems(Handle(), Items->Items());
    b.SetItemIndex(Handle(), FItemIndex);
    if (FStyle == csDropDown)
        b.SetText(Handle(), FText);
}

void TComboBox::HandleInput(const BackendEvent& event)
{
    switch (event.What) {
    case BackendEvent::Kind::Choose:
        if (event.Index < 0 || event.Index >= Items->Count())
            return;
        FItemIndex = event.Index;
        FText = Items->Strings(event.Index);
        Changed();
        break;
    case BackendEvent::Kind::Edit: {
        if (FStyle != csDropDown)
            return;
        // The edit field holds at most MaxLength bytes, cut on a
        // character edge.
        FText = AnsiString(Cp932Prefix(event.Text.Bytes(), MaxLength));
        if (FText.Length() < event.Text.Length())
            Native([&](Backend& b, WindowId id) { b.SetText(id, FText); });
        // Typing an item's exact text chooses it; any other text chooses
        // nothing.
        FItemIndex = Items->IndexOf(FText);
        Native([&](Backend& b, WindowId id) { b.SetItemIndex(id, FItemIndex); });
        Changed();
        break;
    }
    default:
        TWinControl::HandleInput(event);
    }
}

const ClassInfo& TComboBox::StaticClassInfo()
{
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

void RegisterStandardClasses()
{
    RegisterClass(TLabel::StaticClassInfo());
    RegisterClass(TButton::StaticClassInfo());
    RegisterClass(TComboBox::StaticClassInfo());
    RegisterClass(TTimer::StaticClassInfo());
}

}  // namespace vcl
