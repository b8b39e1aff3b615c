// The control peers: label, button, combo box and image, each a child
// window of its form.
#include "platform/win32/Win32Peers.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

namespace vcl {
namespace {

// Every control has an id of its own among its form's children, which
// the dialog manager names it by.
int NextControlId()
{
    // One counter serves every form and is never set back: the first control gets 100, the next
    // 101, and a combo box made anew takes another number. All lie above IDOK (1) and IDCANCEL
    // (2), which the dialog manager sends by itself.
    static int next = 100;
    return next++;
}

::HWND MakeChild(const wchar_t* windowClass, DWORD style, const Win32Native& parent, const std::string& name)
{
    ::HWND window = CreateWindowExW(0, windowClass, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent.Window(),
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(NextControlId())),
                                    GetModuleHandleW(nullptr), nullptr);
    // A failure ends the peer's constructor here, so no such peer exists without its window. The
    // child starts with no size and shows nothing until it is given bounds.
    if (!window)
        throw std::runtime_error("cannot make the control " + name);
    return window;
}

// The height of a combo box's drop-down list, below its field.
constexpr int ListHeight = 200;

}  // namespace

// Keeps one tip window per control in the caller's tip, which is made at the first hint that has
// text. An empty hint takes the tool out but leaves the window, so the next hint finds a tool
// count of 0 and adds the tool again.
void SetToolTip(::HWND control, ::HWND& tip, const AnsiString& hint, HFONT font)
{
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // With these flags uId is the control's own handle, and the tip watches that control's mouse
    // messages itself, so the message loop need not relay them.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = GetParent(control);
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    if (hint.IsEmpty()) {
        if (tip)
            SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        return;
    }
    // The tool points into this string, so it has to live until the last SendMessageW below has
    // returned.
    std::wstring text = Wide(hint);
    tool.lpszText = text.data();
    if (!tip) {
        // The tooltip class must be registered before its first window is made; the static does it
        // once per process. Should it fail, the window creation below fails too and is handled
        // there.
        static const bool loaded = [] {
            INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
            return InitCommonControlsEx(&classes) != FALSE;
        }();
        (void)loaded;
        // Owned by the control's top-level window, so Windows destroys the tip along with the
        // form. TTS_ALWAYSTIP shows it over an inactive form too, and TTS_NOPREFIX keeps an
        // ampersand in the hint as it is.
        tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0,
                              0, GetAncestor(control, GA_ROOT), nullptr, GetModuleHandleW(nullptr), nullptr);
        // Without a tip window the hint is dropped, and since tip stays null the next hint tries
        // again.
        if (!tip)
            return;
        SendMessageW(tip, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    // Added once; a later hint changes its text.
    if (!SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0))
        SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    else
        SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

Win32LabelPeer::Win32LabelPeer(Win32Native& parent, HWND handle, const std::string& name, Win32PeerContext context)
    : Win32WindowPeer(handle, context)
{
    Attach(MakeChild(L"STATIC", SS_LEFTNOWORDWRAP, parent, name), name);
}

void Win32LabelPeer::SetCaption(const AcceleratedText& caption)
{
    SetWindowTextW(FWindow, AmpersandText(caption).c_str());
}

// A label shows its form's colour through.
void Win32LabelPeer::SetFocusControl(WindowPeer& control)
{
    Win32Native& named = NativeOf(control);
    named.SetLabel(FWindow);
    // The dialog manager passes a label's access key on to the control that follows it, so the
    // label must stand directly before the one it names. With the order A, Edit, Label, before is
    // A, and putting the label behind A gives A, Label, Edit. A control with nothing before it
    // sends the label to the top, and a label already in place is not moved.
    const ::HWND before = GetWindow(named.Window(), GW_HWNDPREV);
    if (before != FWindow)
        SetWindowPos(FWindow, before ? before : ZOrderTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The brush returned stays the parent's, or the system's when the parent is no peer, so whoever
// receives it must not delete it.
HBRUSH Win32LabelPeer::Colors(HDC dc)
{
    SetTextColor(dc, FTextColor);
    SetBkMode(dc, TRANSPARENT);
    Win32Native* parent = Of(GetParent(FWindow));
    return parent ? parent->Background() : GetSysColorBrush(COLOR_BTNFACE);
}

Win32ButtonPeer::Win32ButtonPeer(Win32Native& parent, HWND handle, const std::string& name, Win32PeerContext context)
    : Win32WindowPeer(handle, context)
{
    Attach(MakeChild(L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, parent, name), name);
}

void Win32ButtonPeer::SetCaption(const AcceleratedText& caption)
{
    SetWindowTextW(FWindow, AmpersandText(caption).c_str());
}

void Win32ButtonPeer::Notify(WORD code)
{
    if (code != BN_CLICKED)
        return;
    Win32EventSource& events = FContext.Events;
    // Who pressed is read before ClickReported tells the event source that this click is dealt
    // with. A key's click carries the time the key went down, any other click 0.
    const WPARAM by = events.PressedBy();
    events.ClickReported();
    Report(CN_CLICKED, by, by == ClickByKey ? static_cast<LPARAM>(events.KeyDownAt()) : 0);
}

// Reports a click by key straight to the layer, without a BN_CLICKED from the window.
void Win32ButtonPeer::Press()
{
    Win32EventSource& events = FContext.Events;
    events.ClickReported();
    Report(CN_CLICKED, ClickByKey, static_cast<LPARAM>(events.KeyDownAt()));
}

Win32ComboBoxPeer::Win32ComboBoxPeer(Win32Native& parent, HWND handle, const std::string& name,
                                     Win32PeerContext context)
    : Win32WindowPeer(handle, context), FParent(parent.Window()), FBrush(CreateSolidBrush(FColor))
{
    Create(false, name);
}

Win32ComboBoxPeer::~Win32ComboBoxPeer()
{
    // The window goes before its brush, since it paints with that brush for as long as it lives.
    Destroy();
    DeleteObject(FBrush);
}

// A combo box's kind is fixed when its window is made: a change makes the
// window anew, with what the old one showed.
void Win32ComboBoxPeer::Create(bool editable, const std::string& name)
{
    // The old window stays alive until the new one is in place, as its text, choice and state are
    // read from it. The first call, from the constructor, has no old window and starts visible and
    // enabled with nothing chosen.
    const ::HWND old = std::exchange(FWindow, nullptr);
    const AnsiString text = old ? WindowText(old) : AnsiString();
    const int index = old ? static_cast<int>(SendMessageW(old, CB_GETCURSEL, 0, 0)) : -1;
    // The style bit is the box's own state; IsWindowVisible would also say no whenever the form is
    // hidden, and the new box would then stay hidden when the form is shown.
    const bool visible = !old || (GetWindowLongW(old, GWL_STYLE) & WS_VISIBLE);
    const bool enabled = !old || IsWindowEnabled(old);
    // WS_VISIBLE is left out, so the box is filled and set up before it is shown at the end.
    const DWORD style = WS_TABSTOP | WS_VSCROLL | (editable ? CBS_DROPDOWN | CBS_AUTOHSCROLL : CBS_DROPDOWNLIST);
    const int dpi = DpiOf(FParent);
    ::HWND window = CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | style, ToDevice(FBounds.Left, dpi),
                                    ToDevice(FBounds.Top, dpi), ToDevice(FBounds.Width, dpi),
                                    ToDevice(FBounds.Height + ListHeight, dpi), FParent,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(NextControlId())),
                                    GetModuleHandleW(nullptr), nullptr);
    if (!window)
        throw std::runtime_error("cannot make a combo box");
    FEditable = editable;
    // Attach has to come before FillItems, which sends its messages to FWindow.
    Attach(window, name);
    // Its field and its list ask for their colours as the combo box.
    COMBOBOXINFO parts{};
    // GetComboBoxInfo refuses a structure whose size is not set. The pointer is cast to
    // Win32Native before it is stored, so that the address is that base's, and a part that is null
    // or the box itself is passed over.
    parts.cbSize = sizeof parts;
    if (GetComboBoxInfo(window, &parts)) {
        for (::HWND part : {parts.hwndItem, parts.hwndList})
            if (part && part != window)
                SetWindowLongPtrW(part, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<Win32Native*>(this)));
    }
    if (old) {
        // Placed right behind the old window before that one goes, so the box keeps its place in
        // the tab order.
        SetWindowPos(window, old, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        RemovePropW(old, NameProperty);
        DestroyWindow(old);
    }
    if (FFontSet)
        SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
    // The items come before the choice, since filling the list clears it. A typed text that
    // matches no item has index -1: an editable box gets the text back, a list without a field
    // starts with nothing chosen.
    FillItems();
    if (index >= 0)
        SendMessageW(window, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    else if (editable)
        SetWindowTextW(window, Wide(text).c_str());
    if (editable && FMaxLength > 0)
        SendMessageW(window, CB_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
    EnableWindow(window, enabled);
    if (visible)
        ShowWindow(window, SW_SHOWNA);
}

// The box's window holds its dropped list's height too.
void Win32ComboBoxPeer::SetBounds(const TRect& r)
{
    // For a height of 24 the base is given 224, and FBounds is then set back to 24. Left at 224,
    // it would make Create, which adds ListHeight itself, ask for 424.
    Win32WindowPeer::SetBounds({r.Left, r.Top, r.Width, r.Height + ListHeight});
    FBounds = r;
}

void Win32ComboBoxPeer::SetColor(TColor color)
{
    FColor = ToColorRef(color);
    // The new brush is in FBrush before the old one is deleted, so Colors never returns a deleted
    // brush. The redraw includes the children, for the edit field takes its colours from here too.
    DeleteObject(std::exchange(FBrush, CreateSolidBrush(FColor)));
    RedrawWindow(FWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

HBRUSH Win32ComboBoxPeer::Colors(HDC dc)
{
    SetTextColor(dc, FTextColor);
    SetBkColor(dc, FColor);
    return FBrush;
}

void Win32ComboBoxPeer::SetStyle(bool editable, int maxLength)
{
    // Stored first because Create reads it. Where the box stays editable, a length of 0 or less is
    // sent as 0, which lifts the limit; a box without a field just keeps the number for later.
    FMaxLength = maxLength;
    if (editable != FEditable)
        Create(editable, {});
    else if (editable)
        SendMessageW(FWindow, CB_LIMITTEXT, static_cast<WPARAM>(maxLength > 0 ? maxLength : 0), 0);
}

void Win32ComboBoxPeer::FillItems()
{
    SendMessageW(FWindow, WM_SETREDRAW, FALSE, 0);
    SendMessageW(FWindow, CB_RESETCONTENT, 0, 0);
    if (FItems) {
        // Each item is decoded into one buffer, which the box copies.
        size_t units = 0, most = 0;
        for (size_t i = 0; i < FItems->Count(); ++i) {
            // One unit more per item for its terminator. Items with room for 3 and 5 give units
            // 10, so 20 bytes are reserved in the box, and most 5, so the buffer holds 6.
            units += FItems->ShownRoom(i) + 1;
            most = std::max(most, FItems->ShownRoom(i));
        }
        SendMessageW(FWindow, CB_INITSTORAGE, FItems->Count(), static_cast<LPARAM>(units * sizeof(wchar_t)));
        const auto shown = std::make_unique_for_overwrite<char16_t[]>(most + 1);
        for (size_t i = 0; i < FItems->Count(); ++i) {
            // The buffer starts uninitialised and is used again for each item, so the terminator
            // goes at the length ShownText returns. The box has no CBS_SORT style, so item i of
            // the list stays at index i, which SetItemIndex and Notify rely on.
            shown[FItems->ShownText(i, shown.get())] = u'\0';
            SendMessageW(FWindow, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.get()));
        }
    }
    // This alone repaints nothing: SetItems invalidates the box afterwards, and Create shows it.
    SendMessageW(FWindow, WM_SETREDRAW, TRUE, 0);
}

// The list's change leaves the text in the edit field as it was.
void Win32ComboBoxPeer::SetItems(TextList items)
{
    FItems = std::move(items);
    // Read before FillItems, which empties the field along with the list. The choice is not put
    // back: a box without a field has none until SetItemIndex is called.
    const std::wstring text = Wide(WindowText(FWindow));
    FillItems();
    if (FEditable)
        SetWindowTextW(FWindow, text.c_str());
    InvalidateRect(FWindow, nullptr, TRUE);
}

void Win32ComboBoxPeer::SetItemIndex(int index)
{
    if (index >= 0) {
        SendMessageW(FWindow, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        return;
    }
    // Choosing none leaves the text the user is typing alone.
    const std::wstring text = Wide(WindowText(FWindow));
    SendMessageW(FWindow, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    if (FEditable)
        SetWindowTextW(FWindow, text.c_str());
}

void Win32ComboBoxPeer::SetEditText(const AnsiString& text)
{
    if (FEditable)
        SetWindowTextW(FWindow, Wide(text).c_str());
}

// The system tells of the user's own changes only: CB_SETCURSEL and
// SetWindowText report nothing.
void Win32ComboBoxPeer::Notify(WORD code)
{
    if (code == CBN_SELCHANGE) {
        // At CBN_SELCHANGE the edit field may still hold the old text, so the index is reported,
        // not the text. CB_ERR is -1 and would turn into a huge WPARAM, hence the check.
        // CBN_EDITCHANGE comes after the field has changed, so its text is current.
        const LRESULT index = SendMessageW(FWindow, CB_GETCURSEL, 0, 0);
        if (index >= 0)
            Report(CN_SELECT, static_cast<WPARAM>(index));
    } else if (code == CBN_EDITCHANGE) {
        Report(CN_EDITED, 0, 0, WindowText(FWindow));
    }
}

Win32ImagePeer::Win32ImagePeer(Win32Native& parent, HWND handle, const std::string& name, Win32PeerContext context)
    : Win32WindowPeer(handle, context)
{
    // The class must exist before MakeChild uses its name. Procedure is put in after Attach, so
    // messages sent during creation go to the class's own procedure.
    RegisterPeerClasses();
    Attach(MakeChild(ImageClass, 0, parent, name), name);
    SetWindowLongPtrW(FWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Procedure));
}

Win32ImagePeer::~Win32ImagePeer()
{
    // The window goes first, as WM_PAINT draws the icon.
    Destroy();
    if (FPicture)
        DestroyIcon(FPicture);
}

void Win32ImagePeer::SetPicture(const std::string& icoFile)
{
    // The file's first size, doubled pixel for pixel so it stays crisp,
    // and as many times more as the screen's scale has whole.
    FIcoFile = icoFile;
    ::HICON picture = MakeIcon(icoFile, 0, std::max(2, ToDevice(2, DpiOf(FWindow))));
    // The peer owns its icon, and the old one is destroyed once the new one is made. A null
    // picture is allowed: painting then fills the background alone.
    if (FPicture)
        DestroyIcon(FPicture);
    FPicture = picture;
    InvalidateRect(FWindow, nullptr, TRUE);
}

void Win32ImagePeer::Rescale()
{
    Win32WindowPeer::Rescale();
    // The icon is made for one scale, so a new scale needs it made again from the kept file
    // contents.
    SetPicture(FIcoFile);
}

LRESULT CALLBACK Win32ImagePeer::Procedure(::HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* self = static_cast<Win32ImagePeer*>(Win32Native::Of(window));
    // Claims the erasing as done; WM_PAINT fills the whole client area itself, which avoids a
    // flash between the two.
    if (msg == WM_ERASEBKGND)
        return 1;
    if (msg != WM_PAINT || !self)
        return DefWindowProcW(window, msg, wParam, lParam);
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    RECT client{};
    GetClientRect(window, &client);
    Win32Native* parent = Win32Native::Of(GetParent(window));
    FillRect(dc, &client, parent ? parent->Background() : GetSysColorBrush(COLOR_BTNFACE));
    // Zero width and height without DI_DEFAULTSIZE draw the icon at its own size, so the pixels
    // enlarged in SetPicture are not stretched again.
    if (self->FPicture)
        DrawIconEx(dc, 0, 0, self->FPicture, 0, 0, 0, nullptr, DI_NORMAL);
    EndPaint(window, &paint);
    return 0;
}

}  // namespace vcl
