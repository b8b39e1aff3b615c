#include "platform/Controls.h"

#include "platform/Application.h"
#include "platform/Forms.h"

#include <algorithm>

namespace vcl {

AnsiString StripAccelerators(const AnsiString& text)
{
    const std::string& in = text.Bytes();
    if (in.find('&') == std::string::npos)
        return text;
    std::string out;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '&') {
            if (i + 1 < in.size() && in[i + 1] == '&')
                out += in[++i];
            continue;
        }
        if (IsCp932LeadByte(static_cast<unsigned char>(in[i])) && i + 1 < in.size())
            out += in[i++];
        out += in[i];
    }
    return AnsiString(std::move(out));
}

// ---------------------------------------------------------------- TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), Font(new TFont)
{
    Font->OnChange = [this] {
        FParentFont = false;
        FontChanged();
    };
}

TControl::~TControl()
{
    SetParent(nullptr);
    DestroyHandle();
    delete Font;
}

void TControl::SetParent(TWinControl* parent)
{
    if (parent == FParent)
        return;
    if (FParent) {
        auto& list = FParent->FControls;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        DestroyHandle();
    }
    FParent = parent;
    if (!parent)
        return;
    parent->FControls.push_back(this);
    if (FParentFont)
        ParentFontChanged();
    if (parent->HandleAllocated())
        CreateHandle();
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    const TRect r{left, top, width, height};
    if (r == FBounds)
        return;
    FBounds = r;
    Native([&](Backend& b, WindowId id) { b.SetBounds(id, NativeBounds()); });
}

void TControl::SetVisible(bool v)
{
    if (v == FVisible)
        return;
    FVisible = v;
    Native([&](Backend& b, WindowId id) { b.SetVisible(id, v); });
}

void TControl::SetEnabled(bool v)
{
    if (v == FEnabled)
        return;
    FEnabled = v;
    Native([&](Backend& b, WindowId id) { b.SetEnabled(id, v); });
}

void TControl::SetCaption(AnsiString v)
{
    if (v == FCaption)
        return;
    FCaption = std::move(v);
    Native([&](Backend& b, WindowId id) { b.SetText(id, FCaption); });
    CaptionChanged();
}

void TControl::SetColor(TColor v)
{
    if (v == FColor)
        return;
    FColor = v;
    Native([&](Backend& b, WindowId id) { b.SetColor(id, v); });
}

void TControl::SetHint(AnsiString v)
{
    if (v == FHint)
        return;
    FHint = std::move(v);
    SendHint();
}

void TControl::SetShowHint(bool v)
{
    FShowHint = v;
    FParentShowHint = false;
    SendHint();
}

void TControl::SetParentShowHint(bool v)
{
    FParentShowHint = v;
    SendHint();
}

bool TControl::EffectiveShowHint() const
{
    if (FParentShowHint && FParent)
        return FParent->EffectiveShowHint();
    return FShowHint && Application->ShowHint;
}

void TControl::SendHint()
{
    Native([&](Backend& b, WindowId id) { b.SetHint(id, EffectiveShowHint() ? FHint : AnsiString()); });
}

void TControl::SetParentFont(bool v)
{
    FParentFont = v;
    if (v)
        ParentFontChanged();
}

void TControl::ParentFontChanged()
{
    if (!FParent)
        return;
    auto keep = std::move(Font->OnChange);
    Font->Assign(*FParent->Font);
    Font->OnChange = std::move(keep);
    FontChanged();
}

void TControl::FontChanged()
{
    Native([&](Backend& b, WindowId id) { b.SetFont(id, NativeFont()); });
}

FontSpec TControl::NativeFont() const
{
    FontSpec f;
    f.Name = Font->Name();
    f.PixelHeight = Font->PixelHeight();
    f.Color = Font->Color();
    f.Bold = Font->Style() & fsBold;
    f.Italic = Font->Style() & fsItalic;
    f.Underline = Font->Style() & fsUnderline;
    f.StrikeOut = Font->Style() & fsStrikeOut;
    return f;
}

TForm* TControl::GetParentForm()
{
    TControl* c = this;
    while (c->FParent)
        c = c->FParent;
    return dynamic_cast<TForm*>(c);
}

bool TControl::AcceptsInput()
{
    for (TControl* c = this; c; c = c->FParent)
        if (!c->FEnabled || !c->FVisible)
            return false;
    TForm* form = GetParentForm();
    return form && !form->DisabledBySystem();
}

void TControl::HandleInput(const BackendEvent& event)
{
    if (event.What == BackendEvent::Kind::Click && OnClick)
        OnClick(this);
}

void TControl::CreateHandle()
{
    if (HandleAllocated())
        return;
    std::string name = Name.Bytes();
    if (FParent && Owner() && !Owner()->Name.IsEmpty())
        name = Owner()->Name.Bytes() + "." + name;
    Backend& b = CurrentBackend();
    FHandle = b.CreateWindow(NativeKind(), FParent ? FParent->Handle() : NoWindow, name);
    Application->RegisterWindow(FHandle, this);
    InitNative(b);
}

void TControl::InitNative(Backend& b)
{
    b.SetFont(FHandle, NativeFont());
    b.SetText(FHandle, FCaption);
    b.SetBounds(FHandle, NativeBounds());
    b.SetColor(FHandle, FColor);
    if (!FEnabled)
        b.SetEnabled(FHandle, false);
    if (FParent)
        b.SetVisible(FHandle, FVisible);
    SendHint();
}

void TControl::DestroyHandle()
{
    if (!HandleAllocated())
        return;
    if (auto* wc = dynamic_cast<TWinControl*>(this))
        for (TControl* child : wc->FControls)
            child->DestroyHandle();
    Application->UnregisterWindow(FHandle);
    CurrentBackend().DestroyWindow(FHandle);
    FHandle = NoWindow;
}

// ------------------------------------------------------------- TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl()
{
    DestroyComponents();
    while (!FControls.empty())
        FControls.back()->SetParent(nullptr);
}

void TWinControl::SetTabOrder(int v)
{
    FTabOrder = v;
    if (Parent())
        Parent()->SendTabOrder();
}

void TWinControl::SendTabOrder()
{
    if (!HandleAllocated())
        return;
    std::vector<TWinControl*> stops;
    for (TControl* c : FControls)
        if (auto* wc = dynamic_cast<TWinControl*>(c); wc && wc->TabStop && wc->HandleAllocated())
            stops.push_back(wc);
    std::stable_sort(stops.begin(), stops.end(),
                     [](TWinControl* a, TWinControl* b) { return a->FTabOrder < b->FTabOrder; });
    std::vector<WindowId> order;
    order.reserve(stops.size());
    for (TWinControl* wc : stops)
        order.push_back(wc->Handle());
    if (order.size() > 1)
        CurrentBackend().SetTabOrder(order);
}

bool TWinControl::CanFocus()
{
    TForm* form = GetParentForm();
    if (!form || !form->Visible() || !form->Enabled())
        return false;
    for (TControl* c = this; c; c = c->Parent())
        if (!c->GetVisible() || !c->GetEnabled())
            return false;
    return true;
}

void TWinControl::SetFocus()
{
    if (!CanFocus())
        throw EInvalidOperation(AnsiString("Cannot focus a disabled or invisible window"));
    if (TForm* form = GetParentForm(); form && form != this)
        form->SetActiveControl(this);
    Native([](Backend& b, WindowId id) { b.SetFocus(id); });
}

bool TWinControl::AdoptChild(TComponent* child)
{
    auto* control = dynamic_cast<TControl*>(child);
    if (!control)
        return false;
    control->SetParent(this);
    return true;
}

void TWinControl::FontChanged()
{
    TControl::FontChanged();
    for (TControl* child : FControls)
        if (child->FParentFont)
            child->ParentFontChanged();
}

void TWinControl::CreateHandle()
{
    TControl::CreateHandle();
    for (TControl* child : FControls)
        child->CreateHandle();
    SendTabOrder();
}

// ------------------------------------------------------------ descriptions

namespace {

void FontProps(ClassBuilder<TControl>& b)
{
    b.Prop("Font.Name", [](TControl& c, const PropValue& v) { c.Font->SetName(v.AsString()); })
        .Prop("Font.Height", [](TControl& c, const PropValue& v) { c.Font->SetHeight(v.AsInt()); })
        .Prop("Font.Color", [](TControl& c, const PropValue& v) { c.Font->SetColor(v.AsColor()); })
        .Prop("Font.Charset",
              [](TControl& c, const PropValue& v) {
                  c.Font->SetCharset(v.AsEnum<int>({{"DEFAULT_CHARSET", 1}, {"SHIFTJIS_CHARSET", 128}}));
              })
        .Prop("Font.Style", [](TControl& c, const PropValue& v) {
            c.Font->SetStyle(v.AsFlags(
                {{"fsBold", fsBold}, {"fsItalic", fsItalic}, {"fsUnderline", fsUnderline}, {"fsStrikeOut", fsStrikeOut}}));
        });
}

}  // namespace

const ClassInfo& TControl::StaticClassInfo()
{
    static const ClassInfo info = [] {
        ClassBuilder<TControl> b("TControl", TComponent::StaticClassInfo());
        b.Prop("Left", [](TControl& c, const PropValue& v) { c.Left = v.AsInt(); })
            .Prop("Top", [](TControl& c, const PropValue& v) { c.Top = v.AsInt(); })
            .Prop("Width", [](TControl& c, const PropValue& v) { c.Width = v.AsInt(); })
            .Prop("Height", [](TControl& c, const PropValue& v) { c.Height = v.AsInt(); })
            .Prop("Visible", [](TControl& c, const PropValue& v) { c.Visible = v.AsBool(); })
            .Prop("Enabled", [](TControl& c, const PropValue& v) { c.Enabled = v.AsBool(); })
            .Prop("Caption", [](TControl& c, const PropValue& v) { c.Caption = v.AsString(); })
            .Prop("Color", [](TControl& c, const PropValue& v) { c.Color = v.AsColor(); })
            .Prop("Hint", [](TControl& c, const PropValue& v) { c.Hint = v.AsString(); })
            .Prop("ShowHint", [](TControl& c, const PropValue& v) { c.ShowHint = v.AsBool(); })
            .Prop("ParentShowHint", [](TControl& c, const PropValue& v) { c.ParentShowHint = v.AsBool(); })
            .Prop("ParentFont", [](TControl& c, const PropValue& v) { c.ParentFont = v.AsBool(); })
            .Event("OnClick", [](TControl& c, TNotifyEvent e) { c.OnClick = std::move(e); });
        FontProps(b);
        return b.Build();
    }();
    return info;
}

const ClassInfo& TWinControl::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TWinControl>("TWinControl", TControl::StaticClassInfo())
            .Prop("TabOrder", [](TWinControl& c, const PropValue& v) { c.TabOrder = v.AsInt(); })
            .Prop("TabStop", [](TWinControl& c, const PropValue& v) { c.TabStop = v.AsBool(); })
            .Build();
    return info;
}

}  // namespace vcl
