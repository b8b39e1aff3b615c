/*
 * Keeps the state of visual controls in plain fields and mirrors it to a native peer that may not
 * exist yet. Setters store the value first and pass it on only when there is a peer; CreateHandle
 * makes the peer, joins it to the message loop and lets InitPeer send what was stored before.
 * Messages come back through ReceiveMessage, which filters input, to WndProc and OnClick. Parents
 * and children are linked by FParent and FControls, which SetParent changes together; fonts,
 * system colours and window creation travel down that tree. The class descriptions at the end let
 * a form reader set the same properties by name.
 */
#include "platform/Controls.h"

#include "platform/Messages.h"

#include <algorithm>

namespace vcl {

// Splits a caption into the text to show and the byte offset in it of the accelerator character,
// -1 for none. The first single '&' that has a character after it marks the accelerator; later
// single ones and one at the end are dropped, and "&&" shows one '&'. So "A&&B&C" gives "A&BC"
// with AcceleratorAt 3.
AcceleratedText ParseAccelerators(const AnsiString& text)
{
    const std::string& in = text.Bytes();
    if (in.find('&') == std::string::npos)
        return {text, -1};
    AcceleratedText out;
    std::string shown;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '&') {
            if (i + 1 < in.size() && in[i + 1] == '&')
                shown += in[++i];
            else if (i + 1 < in.size() && out.AcceleratorAt < 0)
                out.AcceleratorAt = static_cast<int>(shown.size());
            continue;
        }
        // Copies a lead byte here and its trail byte below in one step. A trail byte can itself
        // lie in the lead byte range; looked at alone, it would pair with the next byte and could
        // swallow a real '&'.
        if (IsCp932LeadByte(static_cast<unsigned char>(in[i])) && i + 1 < in.size())
            shown += in[i++];
        shown += in[i];
    }
    out.Shown = AnsiString(std::move(shown));
    return out;
}

// ---------------------------------------------------------------- TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), Font(new TFont)
{
    // A change made directly to the font makes it the control's own, so it stops following the
    // parent's. ParentFontChanged has to get round this handler when it copies.
    Font->OnChange = [this] {
        FParentFont = false;
        FontChanged();
    };
}

TControl::~TControl()
{
    // Takes the control out of its parent's list, which would otherwise keep a dangling pointer.
    // SetParent returns at once for a control without a parent, so the window of a top-level one
    // is left for DestroyHandle.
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
    // The inherited font is copied before any window is made, so that InitPeer already sends the
    // right one.
    if (FParentFont)
        ParentFontChanged();
    // Without a window on the parent nothing is created now; the parent's own CreateHandle goes
    // through its children later.
    if (parent->HandleAllocated())
        CreateHandle();
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    const TRect r{left, top, width, height};
    if (r == FBounds)
        return;
    FBounds = r;
    if (FPeer)
        FPeer->SetBounds(NativeBounds());
}

void TControl::SetVisible(bool v)
{
    if (v == FVisible)
        return;
    FVisible = v;
    if (FPeer)
        FPeer->SetVisible(v);
}

void TControl::SetEnabled(bool v)
{
    if (v == FEnabled)
        return;
    FEnabled = v;
    SendEnabled();
}

// Kept apart from FEnabled, so that lifting it does not enable a control the program had disabled:
// the peer is enabled only when both allow it.
void TControl::SetSystemDisabled(bool disabled)
{
    FSystemDisabled = disabled;
    SendEnabled();
}

void TControl::SendEnabled()
{
    if (FPeer)
        FPeer->SetEnabled(FEnabled && !FSystemDisabled);
}

void TControl::SetCaption(AnsiString v)
{
    if (v == FCaption)
        return;
    FCaption = std::move(v);
    if (FPeer)
        SendCaption();
    // Called with or without a peer, since it reports the change of the stored text and not of the
    // window.
    CaptionChanged();
}

void TControl::SetColor(TColor v)
{
    if (v == FColor)
        return;
    FColor = v;
    if (FPeer)
        SendColor();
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
    // An explicit choice ends following the parent, much as a direct font change does.
    FParentShowHint = false;
    SendHint();
}

void TControl::SetParentShowHint(bool v)
{
    FParentShowHint = v;
    SendHint();
}

// Climbs to the nearest control that does not follow its parent, or to the top-level one, and
// takes the ShowHint of that control.
bool TControl::EffectiveShowHint() const
{
    if (FParentShowHint && FParent)
        return FParent->EffectiveShowHint();
    return FShowHint;
}

void TControl::SendHint()
{
    // Hints that are turned off are sent as an empty text; FHint keeps the real one for when they
    // are turned on again.
    if (FPeer)
        FPeer->SetHint(EffectiveShowHint() ? FHint : AnsiString());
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
    // The handler is taken off during the copy. Left on, it would clear FParentFont, and the
    // control would stop following its parent the first time it inherited. FontChanged is then
    // called by hand in its place.
    auto keep = std::move(Font->OnChange);
    Font->Assign(*FParent->Font);
    Font->OnChange = std::move(keep);
    FontChanged();
}

void TControl::FontChanged()
{
    // The second argument tells the peer whether the font is inherited. A top-level control has
    // nothing to inherit from, so it passes false even while FParentFont is set.
    if (FPeer)
        FPeer->SetFont(NativeFont(), FParent && FParentFont);
}

TColor ColorToRGB(TColor color)
{
    // A named colour asks nothing of the desktop (the alert flashes twice
    // a second).
    return color & clSystemColor ? ColorToRGB(color, CurrentBackend().Desktop().SystemColors())
                                 : ColorToRGB(color, {});
}

TColor TControl::TextColor() const { return Font->Color(); }

// Colours are stored in symbolic form and resolved only when sent, so sending them again is enough
// to pick up the new desktop colours. The text colour travels inside the font.
void TControl::SystemColorsChanged()
{
    if (!FPeer)
        return;
    SendColor();
    FPeer->SetFont(NativeFont(), FParent && FParentFont);
    if (auto* wc = dynamic_cast<TWinControl*>(this))
        for (TControl* child : wc->FControls)
            child->SystemColorsChanged();
}

FontSpec TControl::NativeFont() const
{
    FontSpec f;
    f.Name = Font->Name();
    f.PixelHeight = Font->PixelHeight();
    f.Color = ColorToRGB(TextColor());
    f.Bold = Font->Style() & fsBold;
    f.Italic = Font->Style() & fsItalic;
    f.Underline = Font->Style() & fsUnderline;
    f.StrikeOut = Font->Style() & fsStrikeOut;
    return f;
}

// True when this control and its ancestors are all enabled and visible. The system's disabling is
// looked at only on the top-level control, where the loop ends.
bool TControl::AcceptsInput() const
{
    const TControl* c = this;
    for (;; c = c->FParent) {
        if (!c->FEnabled || !c->FVisible)
            return false;
        if (!c->FParent)
            break;
    }
    return !c->FSystemDisabled;
}

void TControl::ReceiveMessage(TMessage& message)
{
    // The state is tested at delivery, so input that was queued before a control was disabled or
    // hidden is dropped. Other messages pass in either case.
    if (IsControlInput(message.Msg) && !AcceptsInput())
        return;
    // A click made by key also needs the consent of the top-level control, which judges it by the
    // message's LParam; other clicks skip this test.
    if (message.Msg == CN_CLICKED && message.WParam == ClickByKey) {
        const TControl* topLevel = this;
        while (topLevel->FParent)
            topLevel = topLevel->FParent;
        if (!topLevel->TakesKeyPressedAt(message.LParam))
            return;
    }
    WndProc(message);
}

void TControl::WndProc(TMessage& message)
{
    if (message.Msg == CN_CLICKED && OnClick)
        OnClick(this);
}

void TControl::CreateHandle()
{
    if (HandleAllocated())
        return;
    std::string name = Name.Bytes();
    // A child is named after its owner, not its parent: "OkButton" owned by "MainForm" becomes
    // "MainForm.OkButton", even inside a panel. Without a parent or a named owner the plain name
    // stands.
    if (FParent && Owner() && !Owner()->Name.IsEmpty())
        name = Owner()->Name.Bytes() + "." + name;
    MessageLoop& loop = MessageLoop::Current();
    const HWND handle = loop.NewHandle();
    FPeer = CreatePeer(CurrentBackend(), FParent ? FParent->Peer() : nullptr, handle, name);
    FHandle = handle;
    // The loop holds a callback with a bare pointer to this control, so DestroyHandle must call
    // Leave before the control is gone.
    loop.Join(handle, [this](TMessage& message) { ReceiveMessage(message); });
    InitPeer();
}

void TControl::InitPeer()
{
    FPeer->SetFont(NativeFont(), FParent && FParentFont);
    SendCaption();
    FPeer->SetBounds(NativeBounds());
    SendColor();
    // Sent only when disabled, which relies on a new peer starting out enabled.
    if (!FEnabled || FSystemDisabled)
        SendEnabled();
    // A top-level control's visibility is not sent on creation; only a later change in SetVisible
    // reaches its peer.
    if (FParent)
        FPeer->SetVisible(FVisible);
    SendHint();
}

// When reached from ~TControl the cast to TWinControl fails, because that part of the object is
// already destroyed; ~TWinControl has detached the children by then.
void TControl::DestroyHandle()
{
    if (!HandleAllocated())
        return;
    // Children's windows go before their parent's.
    if (auto* wc = dynamic_cast<TWinControl*>(this))
        for (TControl* child : wc->FControls)
            child->DestroyHandle();
    MessageLoop::Current().Leave(FHandle);
    FPeer.reset();
    FHandle = 0;
}

// ------------------------------------------------------------- TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl()
{
    // Owned controls must go while FControls still exists, because their destructors remove
    // themselves from it. The loop after it only detaches the children that belong to another
    // owner; each SetParent(nullptr) shortens the list, so it ends.
    DestroyComponents();
    while (!FControls.empty())
        FControls.back()->SetParent(nullptr);
}

void TWinControl::SetTabOrder(int v)
{
    FTabOrder = v;
    if (Parent())
        Parent()->TabOrderChanged();
}

// Finds the first child, in the order of parenting, that is not a TWinControl and has both a
// caption and a peer; null when there is none.
WindowPeer* TWinControl::MessagePeer() const
{
    for (TControl* c : FControls)
        if (!dynamic_cast<TWinControl*>(c) && !c->FCaption.IsEmpty() && c->FPeer)
            return c->FPeer.get();
    return nullptr;
}

std::vector<WindowPeer*> TWinControl::TabOrderPeers() const
{
    std::vector<TWinControl*> stops;
    for (TControl* c : FControls)
        if (auto* wc = dynamic_cast<TWinControl*>(c); wc && wc->TabStop && wc->HandleAllocated())
            stops.push_back(wc);
    // Equal tab orders keep the order in which the controls were parented, so the sort must be
    // stable: A, B and C with 2, 0 and 0 give B, C, A. SetTabOrder renumbers no siblings, so ties
    // can occur.
    std::stable_sort(stops.begin(), stops.end(),
                     [](TWinControl* a, TWinControl* b) { return a->FTabOrder < b->FTabOrder; });
    std::vector<WindowPeer*> order;
    order.reserve(stops.size());
    for (TWinControl* wc : stops)
        order.push_back(wc->Peer());
    return order;
}

// Looks at the program's own flags up to the top; unlike AcceptsInput it ignores FSystemDisabled.
bool TWinControl::CanFocus() const
{
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->GetVisible() || !c->GetEnabled())
            return false;
    return true;
}

void TWinControl::SetFocus()
{
    if (!CanFocus())
        throw EInvalidOperation(AnsiString("Cannot focus a disabled or invisible window"));
    TWinControl* top = this;
    while (top->Parent())
        top = top->Parent();
    // The top-level control is told even when this one has no window yet; only the native focus
    // needs a peer.
    if (top != this)
        top->ChildFocused(this);
    if (Peer())
        Peer()->SetFocus();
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
    // Children with a font of their own are passed over, and with them everything below. The
    // others copy the font and pass it on in turn through their own FontChanged.
    for (TControl* child : FControls)
        if (child->FParentFont)
            child->ParentFontChanged();
}

void TWinControl::CreateHandle()
{
    // This window comes first because the children's peers are created with it as parent.
    // SiblingsCreated waits for a second pass, when the loop over all children is done, and the
    // tab order comes last since TabOrderPeers leaves out controls without a handle.
    TControl::CreateHandle();
    for (TControl* child : FControls)
        child->CreateHandle();
    for (TControl* child : FControls)
        child->SiblingsCreated();
    TabOrderChanged();
}

// ------------------------------------------------------------ descriptions

namespace {

// These setters go through Font, so reading one of them also ends ParentFont. A true ParentFont
// read afterwards copies the parent's font over them if there is a parent.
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
    // Built once, on the first call, which also builds the ancestor's description first;
    // registration at program start therefore does not depend on the order of modules. Creatable
    // is not called, so the class cannot be created by name.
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
