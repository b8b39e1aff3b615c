// Controls: components with a place on the screen.
//
// A control keeps all of its state itself (bounds, texts, colour, font,
// visibility) and mirrors it to a native window of the backend once it has
// one. Native windows are made when they are first needed: a form makes
// its own when its description has been read, and a control makes its own
// when its parent has one, so a description is read without touching the
// window system. Every write compares before it sends, so repeating a
// value costs nothing on the screen.
//
// A TWinControl can hold child controls and take the keyboard focus. Its
// children are not necessarily components it owns; it lets go of them
// when it goes, and destroys the components it owns first.
#pragma once

#include "platform/Backend.h"
#include "platform/Classes.h"
#include "platform/ClassInfo.h"
#include "platform/Graphics.h"

namespace vcl {

class TWinControl;
class TForm;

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

    WindowId Handle() const { return FHandle; }
    bool HandleAllocated() const { return FHandle != NoWindow; }
    // The form this control is on, or itself for a form.
    TForm* GetParentForm();
    // Whether input may reach the control now: it, its parents and its
    // form are enabled and showing.
    bool AcceptsInput();

    // Input from the backend addressed to this control's window.
    virtual void HandleInput(const BackendEvent& event);

    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }
    static const ClassInfo& StaticClassInfo();

protected:
    virtual WindowKind NativeKind() const = 0;
    // Makes the native window under the parent's and sends it the whole
    // state; then does the same for child controls.
    virtual void CreateHandle();
    // Sends every attribute to a freshly made native window.
    virtual void InitNative(Backend& backend);
    void DestroyHandle();
    // The rectangle the native window gets.
    virtual TRect NativeBounds() const { return FBounds; }
    // The text measured for sizing, the font has changed, etc.
    virtual void FontChanged();
    virtual void CaptionChanged() {}
    // Runs `f(backend, handle)` only when there is a native window.
    template <class F>
    void Native(F f)
    {
        if (FHandle != NoWindow)
            f(CurrentBackend(), FHandle);
    }
    FontSpec NativeFont() const;
    void SendHint();

    TRect FBounds;
    bool FVisible = true;

private:
    friend class TWinControl;
    void ParentFontChanged();
    bool EffectiveShowHint() const;

    TWinControl* FParent = nullptr;
    WindowId FHandle = NoWindow;
    bool FEnabled = true;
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
    bool CanFocus();

    bool AdoptChild(TComponent* child) override;

    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }
    static const ClassInfo& StaticClassInfo();

protected:
    void CreateHandle() override;
    void FontChanged() override;
    // Sends the tab order of the child controls to the backend.
    void SendTabOrder();

private:
    friend class TControl;
    std::vector<TControl*> FControls;
    int FTabOrder = -1;
};

// Text with '&' accelerators as it is shown: "&&" is one '&', a single '&'
// is dropped.
AnsiString StripAccelerators(const AnsiString& text);

}  // namespace vcl
