// The Win32 peers: one class per kind of native object, each owning its
// window -- a top-level window of the backend's own class for a form, the
// system's STATIC, BUTTON and COMBOBOX controls, a small window class for
// an image -- or its native loop (a message box, a pop-up menu). A peer
// reports the user's input to the event source with the handle the layer
// gave it; it decides nothing about whether that input is wanted. A
// peer's window carries the peer in GWLP_USERDATA, so the form's window
// procedure finds the control behind a notification or a colour request.
#pragma once

#include <windows.h>

#include "platform/Backend.h"
#include "platform/win32/Win32Events.h"
#include "platform/win32/Win32Text.h"

#include <memory>
#include <string>
#include <vector>

// The system's places in the z-order, made where HWND is the system's
// type: in the layer's namespace it is the layer's handle.
inline const ::HWND ZOrderTop = HWND_TOP;
inline const ::HWND ZOrderTopMost = HWND_TOPMOST;
inline const ::HWND ZOrderNoTopMost = HWND_NOTOPMOST;

namespace vcl {

// What the peers share.
struct Win32PeerContext {
    Win32EventSource& Events;
    FontCache& Fonts;
    // The application's hidden owner window: every form belongs to it,
    // or to the form it was opened over.
    ::HWND ApplicationOwner;
};

// Makes `control` the one that has the keyboard when its form is active.
void RememberFocus(::HWND control);
// Shows `hint` in `font` when the pointer rests on `control` (empty:
// nothing), through the tooltip window `tip`, made at the first hint.
void SetToolTip(::HWND control, ::HWND& tip, const AnsiString& hint, HFONT font);

// Any peer's native window. It carries the name the layer gave it (a
// global atom in the window's property TokotokoBellName), by which tests
// and tools find it.
class Win32Native {
public:
    ::HWND Window() const { return FWindow; }
    static constexpr const wchar_t* NameProperty = L"TokotokoBellName";
    // The peer whose window this is (or whose combo box holds it), or null.
    static Win32Native* Of(::HWND window);
    // A notification from the control (WM_COMMAND).
    virtual void Notify(WORD) {}
    // The control's colours (WM_CTLCOLOR...): sets the text colour into
    // `dc` and returns the background's brush.
    virtual HBRUSH Colors(HDC dc);
    // The brush a control on this window shows through.
    virtual HBRUSH Background() { return GetSysColorBrush(COLOR_BTNFACE); }
    // The window has come to a screen of another scale: its place, size
    // and font again, at that screen's pixels.
    virtual void Rescale() {}
    // The label that names this control: it stands just before the
    // control in the children's order, where screen readers (MSAA) and
    // the dialog manager look for a control's label.
    ::HWND Label() const { return FLabel; }
    void SetLabel(::HWND label) { FLabel = label; }

protected:
    ~Win32Native();
    // Makes `window` this peer's, named `name`.
    void Attach(::HWND window, const std::string& name);
    // Destroys the peer's window.
    void Destroy();

    ::HWND FWindow = nullptr;
    ::HWND FLabel = nullptr;
    ATOM FName = 0;
    COLORREF FTextColor = 0;
};

// The parts of WindowPeer every window does the same way.
template <class Base>
class Win32WindowPeer : public Base, public Win32Native {
public:
    Win32WindowPeer(HWND handle, Win32PeerContext context) : FHandle(handle), FContext(context) {}
    ~Win32WindowPeer() override
    {
        if (FToolTip)
            DestroyWindow(FToolTip);
        Destroy();
    }

    void SetBounds(const TRect& r) override
    {
        FBounds = r;
        const int dpi = DpiOf(FWindow);
        MoveWindow(FWindow, ToDevice(r.Left, dpi), ToDevice(r.Top, dpi), ToDevice(r.Width, dpi),
                   ToDevice(r.Height, dpi), TRUE);
    }
    void Rescale() override
    {
        SetBounds(FBounds);
        if (FFontSet)
            SetFont(FFontSpec, false);
    }
    void SetVisible(bool visible) override { ShowWindow(FWindow, visible ? SW_SHOWNA : SW_HIDE); }
    void SetEnabled(bool enabled) override { EnableWindow(FWindow, enabled); }
    void SetFocus() override
    {
        RememberFocus(FWindow);
        ::SetFocus(FWindow);
    }
    void SetFont(const FontSpec& font, bool) override
    {
        FFontSpec = font;
        FFontSet = true;
        FTextColor = ToColorRef(font.Color);
        SendMessageW(FWindow, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), TRUE);
    }
    void SetHint(const AnsiString& hint) override
    {
        SetToolTip(FWindow, FToolTip, hint, FContext.Fonts.Get(MessageFont()));
    }

protected:
    void Report(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0, AnsiString text = {})
    {
        FContext.Events.Report(FHandle, msg, wParam, lParam, std::move(text));
    }

    // The font the layer asked for, at the window's pixels.
    HFONT Font() { return FContext.Fonts.Get(FFontSpec, DpiOf(FWindow)); }

    HWND FHandle;
    Win32PeerContext FContext;
    ::HWND FToolTip = nullptr;
    TRect FBounds;  // in the layer's units
    FontSpec FFontSpec;
    bool FFontSet = false;
};

// A top-level form. Closing it is the layer's decision: the request is
// reported and the window stays. The system places it; only its client
// size is the layer's.
class Win32FormPeer final : public Win32WindowPeer<FormPeer> {
public:
    Win32FormPeer(HWND handle, const std::string& name, Win32PeerContext context);
    ~Win32FormPeer() override;

    void SetBounds(const TRect& r) override;
    void SetVisible(bool visible) override;
    void SetFocus() override;
    void SetFont(const FontSpec&, bool) override {}
    void SetHint(const AnsiString&) override {}
    void SetInTaskbar(bool inTaskbar) override;
    void SetMinimized(bool minimized) override;
    void SetCaption(const AnsiString& caption) override;
    void SetColor(TColor color) override;
    void SetStyle(const FormStyle& style) override;
    void SetOwner(FormPeer* owner) override;
    void BringToFront() override;
    void SetIcon(const std::string& icoFile) override;
    void SetTabOrder(const std::vector<WindowPeer*>& order) override;
    void RequestAttention() override;

    HBRUSH Background() override { return FBrush; }
    // The control to have the keyboard whenever the form is active.
    void SetFocusedControl(::HWND control) { FFocused = control; }

private:
    static LRESULT CALLBACK Procedure(::HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);
    void ApplyGeometry();
    void Show();

    FormStyle FStyle;
    HBRUSH FBrush = nullptr;
    ::HICON FBigIcon = nullptr, FSmallIcon = nullptr;
    bool FInTaskbar = false;
    bool FMinimized = false;
    bool FHiddenByMinimize = false;  // minimised without a taskbar button of its own
    bool FShownOnce = false;
    ::HWND FFocused = nullptr;
};

class Win32LabelPeer final : public Win32WindowPeer<LabelPeer> {
public:
    Win32LabelPeer(Win32Native& parent, HWND handle, const std::string& name, Win32PeerContext context);
    void SetCaption(const AcceleratedText& caption) override;
    void SetFocusControl(WindowPeer& control) override;
    HBRUSH Colors(HDC dc) override;
};

class Win32ButtonPeer final : public Win32WindowPeer<ButtonPeer> {
public:
    Win32ButtonPeer(Win32Native& parent, HWND handle, const std::string& name, Win32PeerContext context);
    void SetCaption(const AcceleratedText& caption) override;
    void Notify(WORD code) override;
    // Pressed by Enter while it has the keyboard.
    void Press();
};

class Win32ComboBoxPeer final : public Win32WindowPeer<ComboBoxPeer> {
public:
    Win32ComboBoxPeer(Win32Native& parent, HWND handle, const std::string& name, Win32PeerContext context);
    void SetBounds(const TRect& r) override;
    void SetColor(TColor color) override;
    void SetStyle(bool editable, int maxLength) override;
    void SetItems(TextList items) override;
    void SetItemIndex(int index) override;
    void SetEditText(const AnsiString& text) override;
    void Notify(WORD code) override;
    HBRUSH Colors(HDC dc) override;
    ~Win32ComboBoxPeer() override;

private:
    // Makes the window anew, named `name` (empty: as before).
    void Create(bool editable, const std::string& name);
    void FillItems();

    ::HWND FParent;
    HBRUSH FBrush = nullptr;
    COLORREF FColor = RGB(255, 255, 255);
    bool FEditable = false;
    int FMaxLength = 0;
    TextList FItems;
};

class Win32ImagePeer final : public Win32WindowPeer<ImagePeer> {
public:
    Win32ImagePeer(Win32Native& parent, HWND handle, const std::string& name, Win32PeerContext context);
    ~Win32ImagePeer() override;
    void SetPicture(const std::string& icoFile) override;
    void Rescale() override;

private:
    static LRESULT CALLBACK Procedure(::HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
    ::HICON FPicture = nullptr;
    std::string FIcoFile;
};

// A message box, run by the system on the native fiber; the box goes
// when its peer does, answered or not.
class Win32MessageBoxPeer final : public MessageBoxPeer {
public:
    Win32MessageBoxPeer(HWND handle, const AnsiString& text, const AnsiString& caption, BeepKind icon,
                        FormPeer* owner, bool stayOnTop, Win32PeerContext context);
    ~Win32MessageBoxPeer() override;

    struct Box;

private:
    std::shared_ptr<Box> FBox;
};

// A pop-up menu, tracked by the system on the native fiber.
class Win32PopupMenuPeer final : public PopupMenuPeer {
public:
    Win32PopupMenuPeer(HWND handle, Win32PeerContext context);
    ~Win32PopupMenuPeer() override;
    void Popup(TPoint at, const std::vector<MenuItemData>& items) override;

    struct Menu;

private:
    HWND FHandle;
    Win32PeerContext FContext;
    std::shared_ptr<Menu> FMenu;
};

// The native window behind a peer of this backend.
::HWND WindowOf(WindowPeer& peer);
Win32Native& NativeOf(WindowPeer& peer);

// The window classes of the forms and images, registered once.
void RegisterPeerClasses();
extern const wchar_t* const FormClass;
extern const wchar_t* const ImageClass;

}  // namespace vcl
