// Controls: components with a place on the screen.
//
// A control keeps all of its state itself (bounds, texts, colour, font,
// visibility) and mirrors it to a native peer of the backend once it has
// one. Native windows are made when they are first needed: a form makes
// its own when its description has been read, and a control makes its own
// when its parent has one, so a description is read without touching the
// window system. Every write compares before it sends, so repeating a
// value costs nothing on the screen. A control's peer is of the kind its
// CreatePeer made, which its typed accessor relies on.
//
// A control with a native window has a handle and receives its messages
// through the message loop. Whether the user's input may reach it is
// decided here and nowhere else: it, its parents and its top-level window
// are enabled and showing, and the top-level window is not disabled by a
// modal loop.
//
// A TWinControl can hold child controls and take the keyboard focus. Its
// children are not necessarily components it owns; it lets go of them
// when it goes, and destroys the components it owns first.
#pragma once

#include "platform/Backend.h"
#include "platform/Classes.h"
#include "platform/ClassInfo.h"
#include "platform/Graphics.h"
#include "platform/WinTypes.h"

#include <functional>
#include <memory>

// <windows.h> makes a macro of GetClassInfo: see WinTypes.h.
#pragma push_macro("GetClassInfo")
#undef GetClassInfo

namespace vcl {

class TWinControl;

enum TMouseButton { mbLeft, mbRight, mbMiddle };
// Shift, Alt, Ctrl and the mouse buttons held; the layer's mouse events
// always pass the empty set.
using TShiftState = unsigned;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

// The colour a window shows for `color` on this desktop: a system colour
// from the desktop's scheme, a named colour as it is.
TColor ColorToRGB(TColor color);

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    TWinControl* Parent() const { return FParent; }
    void SetParent(TWinControl* parent);

    int GetLeft() const { return FBounds.Left; }
    int GetTop() const { return FBounds.Top; }
    int GetWidth() const { return FBounds.Width; }
    int GetHeight() const { return FBounds.Height; }
    void SetLeft(int v) { SetBounds(v, FBounds.Top, FBounds.Width, FBounds.Height); }
    void SetTop(int v) { SetBounds(FBounds.Left, v, FBounds.Width, FBounds.Height); }
    virtual void SetWidth(int v) { SetBounds(FBounds.Left, FBounds.Top, v, FBounds.Height); }
    virtual void SetHeight(int v) { SetBounds(FBounds.Left, FBounds.Top, FBounds.Width, v); }
    virtual void SetBounds(int left, int top, int width, int height);
    TProp<int, TControl> Left{this, &TControl::GetLeft, &TControl::SetLeft};
    TProp<int, TControl> Top{this, &TControl::GetTop, &TControl::SetTop};
    TProp<int, TControl> Width{this, &TControl::GetWidth, &TControl::SetWidth};
    TProp<int, TControl> Height{this, &TControl::GetHeight, &TControl::SetHeight};

    bool GetVisible() const { return FVisible; }
    virtual void SetVisible(bool v);
    TProp<bool, TControl> Visible{this, &TControl::GetVisible, &TControl::SetVisible};
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool v);
    TProp<bool, TControl> Enabled{this, &TControl::GetEnabled, &TControl::SetEnabled};

    AnsiString GetCaption() const { return FCaption; }
    void SetCaption(AnsiString v);
    TProp<AnsiString, TControl> Caption{this, &TControl::GetCaption, &TControl::SetCaption};

    TColor GetColor() const { return FColor; }
    void SetColor(TColor v);
    TProp<TColor, TControl> Color{this, &TControl::GetColor, &TControl::SetColor};

    AnsiString GetHint() const { return FHint; }
    void SetHint(AnsiString v);
    TProp<AnsiString, TControl> Hint{this, &TControl::GetHint, &TControl::SetHint};
    bool GetShowHint() const { return FShowHint; }
    void SetShowHint(bool v);
    TProp<bool, TControl> ShowHint{this, &TControl::GetShowHint, &TControl::SetShowHint};
    bool GetParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool v);
    TProp<bool, TControl> ParentShowHint{this, &TControl::GetParentShowHint, &TControl::SetParentShowHint};

    TFont* const Font;
    bool GetParentFont() const { return FParentFont; }
    void SetParentFont(bool v);
    TProp<bool, TControl> ParentFont{this, &TControl::GetParentFont, &TControl::SetParentFont};

    TNotifyEvent OnClick;

    // The native window's handle; 0 until there is one.
    HWND Handle() const { return FHandle; }
    bool HandleAllocated() const { return FHandle != 0; }
    // Whether the user's input may reach the control now.
    bool AcceptsInput() const;
    // A top-level window disabled by a modal loop or a message box; its
    // Enabled property stays as it is.
    bool DisabledBySystem() const { return FSystemDisabled; }
    void SetSystemDisabled(bool disabled);
    // Whether a top-level window takes a button press by a key that went
    // down at `keyDownMs` (MonotonicMs); a control asks its top-level one.
    virtual bool TakesKeyPressedAt(std::int64_t) const { return true; }

    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }
    static const ClassInfo& StaticClassInfo();

protected:
    // Makes this control's kind of peer; `parent` is null for a form.
    virtual std::unique_ptr<WindowPeer> CreatePeer(Backend& backend, WindowPeer* parent, HWND handle,
                                                   const std::string& name) = 0;
    // Makes the native window under the parent's and sends it the whole
    // state; then does the same for child controls.
    virtual void CreateHandle();
    // Sends every attribute to a freshly made peer.
    virtual void InitPeer();
    void DestroyHandle();
    // The messages of this control's window; input has been let through.
    virtual void WndProc(TMessage& message);
    // The rectangle the native window gets.
    virtual TRect NativeBounds() const { return FBounds; }
    virtual void FontChanged();
    // Sends the caption to the peer in the form the kind shows it.
    virtual void SendCaption() {}
    // Only forms and the fields of lists are filled with their Color: a
    // label shows its parent's background, a button keeps the desktop's
    // face, a picture stands on its parent.
    virtual void SendColor() {}
    virtual void CaptionChanged() {}
    // Every control of its parent has a window now.
    virtual void SiblingsCreated() {}

    WindowPeer* Peer() const { return FPeer.get(); }
    template <class P>
    P* PeerAs() const
    {
        return static_cast<P*>(FPeer.get());
    }
    FontSpec NativeFont() const;
    // The colour of the control's text, before the desktop's scheme.
    virtual TColor TextColor() const;
    // Sends the colours again, its children's too: the desktop's scheme
    // has changed.
    void SystemColorsChanged();
    void SendHint();

    TRect FBounds;
    bool FVisible = true;

private:
    friend class TWinControl;
    friend class TLabel;  // names its focus control's window

    void ReceiveMessage(TMessage& message);
    void ParentFontChanged();
    bool EffectiveShowHint() const;
    void SendEnabled();

    TWinControl* FParent = nullptr;
    std::unique_ptr<WindowPeer> FPeer;
    HWND FHandle = 0;
    bool FEnabled = true;
    bool FSystemDisabled = false;
    AnsiString FCaption;
    TColor FColor = clBtnFace;
    AnsiString FHint;
    bool FShowHint = false;
    bool FParentShowHint = true;
    bool FParentFont = true;
};

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int i) const { return FControls.at(static_cast<size_t>(i)); }

    int GetTabOrder() const { return FTabOrder; }
    void SetTabOrder(int v);
    TProp<int, TWinControl> TabOrder{this, &TWinControl::GetTabOrder, &TWinControl::SetTabOrder};
    bool TabStop = true;

    // Gives the control the keyboard focus; raises EInvalidOperation when it
    // cannot take it (disabled or not showing).
    virtual void SetFocus();
    bool CanFocus() const;

    bool AdoptChild(TComponent* child) override;

    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }
    static const ClassInfo& StaticClassInfo();

protected:
    void CreateHandle() override;
    void FontChanged() override;
    // A control inside this top-level window took the focus.
    virtual void ChildFocused(TWinControl*) {}
    // The focus order of the child controls, for the form to send.
    std::vector<WindowPeer*> TabOrderPeers() const;
    // The first child with a caption that takes no keyboard (a label) and
    // has a window; null when none has.
    WindowPeer* MessagePeer() const;
    virtual void TabOrderChanged() {}

private:
    friend class TControl;
    std::vector<TControl*> FControls;
    int FTabOrder = -1;
};

// A caption's '&' accelerators: "&&" shows one '&', a single '&' marks the
// next character and is not shown, a '&' at the end is dropped.
AcceleratedText ParseAccelerators(const AnsiString& text);

}  // namespace vcl

#pragma pop_macro("GetClassInfo")
