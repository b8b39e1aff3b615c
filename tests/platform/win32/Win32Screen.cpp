/*
 * Finds windows by name, works them with Win32 messages and reads their state back with Win32
 * calls. Find looks a name up anew for each call, so no window handle is kept between calls.
 * Clicks, choices and the caption's commands are sent, and are handled before the call returns.
 * Input for a menu, a message box, the tray or a move is posted, and takes effect only when
 * messages are next read. Calls must come from the thread that owns the windows, since the search,
 * the focus and the active window are all per thread.
 */
#include <windows.h>

#include "tests/platform/win32/Win32Screen.h"

#include "platform/win32/Win32Folder.h"
#include "platform/win32/Win32Peers.h"
#include "platform/win32/Win32Tray.h"

#undef MessageBox

namespace vcl {
namespace {

// The windows of this thread: the top-level ones and their children.
std::vector<::HWND> ThreadWindows()
{
    std::vector<::HWND> windows;
    // The callbacks capture nothing, so the list's address travels as the LPARAM. The enumeration
    // ends before the call returns, so the local list outlives its use.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](::HWND window, LPARAM found) {
            auto& list = *reinterpret_cast<std::vector<::HWND>*>(found);
            list.push_back(window);
            // This reaches descendants at every depth, so controls nested in panels are listed
            // too.
            EnumChildWindows(
                window,
                [](::HWND child, LPARAM into) {
                    reinterpret_cast<std::vector<::HWND>*>(into)->push_back(child);
                    return TRUE;
                },
                found);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

std::wstring ClassOf(::HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

std::string Utf8(const std::wstring& text) { return Narrow(text.data(), text.size()).ToUtf8(); }

std::wstring TextOf(::HWND window)
{
    // The reported length leaves out the terminator and may be more than the text needs, so the
    // buffer gets one more and is then cut to the count really copied. A null window gives an
    // empty text.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// A caption as shown: "&&" is one '&', a single '&' only underlines.
std::wstring WithoutAccelerators(const std::wstring& text)
{
    std::wstring shown;
    for (size_t i = 0; i < text.size(); ++i) {
        // The character after an '&' is copied unexamined: "A&&B" gives "A&B", "&Back" gives
        // "Back", and an '&' at the very end stays.
        if (text[i] == L'&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

// The open window of a system class of this thread (a message box, a
// menu), or null.
::HWND OpenWindowOfClass(const wchar_t* windowClass)
{
    for (::HWND window : ThreadWindows())
        if (ClassOf(window) == windowClass && IsWindowVisible(window))
            return window;
    // This search covers the top-level windows of every thread, and only its first match is
    // considered.
    if (::HWND menu = FindWindowW(windowClass, nullptr); menu && IsWindowVisible(menu))
        return menu;
    return nullptr;
}

::HWND Find(const std::string& name)
{
    const std::wstring wanted = Wide(AnsiString(name));
    // A message box is found by its class, not by a name property.
    if (name == "MessageBox")
        return OpenWindowOfClass(L"#32770");
    for (::HWND window : ThreadWindows()) {
        // The property's value is a global atom, not a pointer. A window without the property
        // gives 0 and is passed over.
        const auto atom =
            static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(GetPropW(window, Win32Native::NameProperty)));
        wchar_t text[256] = {};
        if (atom && GlobalGetAtomNameW(atom, text, 256) && wanted == text)
            return window;
    }
    return nullptr;
}

::HWND Pump() { return FindWindowW(L"TokotokoBellPump", nullptr); }

bool SystemCommand(const std::string& name, WPARAM command)
{
    const ::HWND form = Find(name);
    if (form)
        SendMessageW(form, WM_SYSCOMMAND, command, 0);
    return form;
}

}  // namespace

// Both are defined here because destroying the unique_ptr needs the complete Win32Folder, which
// the header only declares.
Win32Screen::Win32Screen() = default;
Win32Screen::~Win32Screen() = default;

// True means that the button was found. A click handler that runs a modal loop keeps this call
// from returning until that loop ends.
bool Win32Screen::Click(const std::string& name)
{
    const ::HWND button = Find(name);
    if (button)
        SendMessageW(button, BM_CLICK, 0, 0);
    return button;
}

// Typed into the field at once, as an input method hands over a word.
bool Win32Screen::Type(const std::string& name, const std::string& utf8)
{
    const ::HWND combo = Find(name);
    COMBOBOXINFO parts{};
    // The system refuses the structure unless its size is set first.
    parts.cbSize = sizeof parts;
    // Text needs a field that is a window apart from the combo box; null or the combo box's own
    // handle means there is none.
    if (!combo || !GetComboBoxInfo(combo, &parts) || !parts.hwndItem || parts.hwndItem == combo)
        return false;
    // The text replaces the selection, or goes in at the caret if nothing is selected. The
    // temporary string lives until the send has returned.
    SendMessageW(parts.hwndItem, EM_REPLACESEL, TRUE,
                 reinterpret_cast<LPARAM>(Wide(AnsiString::FromUtf8(utf8)).c_str()));
    return true;
}

// As the list reports a pick: the item made current, the parent told.
bool Win32Screen::Choose(const std::string& name, int index)
{
    const ::HWND combo = Find(name);
    // With three items, 0 to 2 pass. An index of -1 must not get through, as CB_SETCURSEL would
    // take it as clearing the selection.
    if (!combo || index < 0 || index >= SendMessageW(combo, CB_GETCOUNT, 0, 0))
        return false;
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // CB_SETCURSEL sends no notification itself, so without this message the parent would not
    // learn of the new item.
    SendMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
    return true;
}

// The caption's close button.
bool Win32Screen::Close(const std::string& name)
{
    const ::HWND form = Find(name);
    // The form's own close handling still decides, so true means found, not closed.
    if (form)
        SendMessageW(form, WM_SYSCOMMAND, SC_CLOSE, 0);
    return form;
}

std::string Win32Screen::Text(const std::string& name)
{
    const ::HWND window = Find(name);
    const std::wstring text = TextOf(window);
    // Only a window with a parent has its '&' marks taken out; a form's title shows them as they
    // are. GetParent also gives the owner of an owned popup.
    return Utf8(GetParent(window) ? WithoutAccelerators(text) : text);
}

bool Win32Screen::Shown(const std::string& name)
{
    const ::HWND window = Find(name);
    // A minimized form and its controls keep their visible style, so the root window is asked as
    // well.
    return window && IsWindowVisible(window) && !IsIconic(GetAncestor(window, GA_ROOT));
}

// This reads the window's own state: a control on a disabled form can still count as enabled.
bool Win32Screen::Enabled(const std::string& name) { return IsWindowEnabled(Find(name)); }

TRect Win32Screen::Pixels(const std::string& name)
{
    const ::HWND window = Find(name);
    RECT r{};
    // A child is measured with its frame, in its parent's client coordinates: a left edge at 110
    // on the screen, with the parent's client area starting at 100, gives 10. Other windows give
    // their client area, which starts at 0, 0.
    if (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) {
        GetWindowRect(window, &r);
        MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    } else {
        GetClientRect(window, &r);
    }
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// 96 dots per inch is a scale of 1, so 144 gives 1.5.
double Win32Screen::PixelsPerUnit(const std::string& name) { return DpiOf(Find(name)) / 96.0; }
bool Win32Screen::Focused(const std::string& name) { return GetFocus() == Find(name); }
bool Win32Screen::Minimized(const std::string& name)
{
    const ::HWND form = Find(name);
    // A hidden form counts as minimized too.
    return IsIconic(form) || !IsWindowVisible(form);
}

bool Win32Screen::Active(const std::string& name) { return GetActiveWindow() == Find(name); }
// The system's z-order, top first.
bool Win32Screen::Above(const std::string& upper, const std::string& lower)
{
    const ::HWND over = Find(upper), under = Find(lower);
    if (!over || !under)
        return false;
    // GW_HWNDPREV steps towards the top, so meeting the other window on the way proves it is
    // higher. A window is not above itself.
    for (::HWND window = GetWindow(under, GW_HWNDPREV); window; window = GetWindow(window, GW_HWNDPREV))
        if (window == over)
            return true;
    return false;
}

// The caption's buttons.
bool Win32Screen::Minimize(const std::string& name) { return SystemCommand(name, SC_MINIMIZE); }
bool Win32Screen::Restore(const std::string& name) { return SystemCommand(name, SC_RESTORE); }
// The shell's callback messages for the first icon, as it posts them.
bool Win32Screen::PostTrayMouse(const std::vector<unsigned>& messages)
{
    const auto icons = B.NotificationIcons().Icons();
    if (icons.empty())
        return false;
    // The icon's id goes as wParam and the mouse message as lParam. Posting keeps their order, so
    // a press arrives before its release.
    for (unsigned message : messages)
        PostMessageW(Pump(), Win32NotificationArea::CallbackMessage, icons.front()->NativeId, message);
    return true;
}

std::vector<std::string> Win32Screen::TrayIcons()
{
    std::vector<std::string> tips;
    for (const auto* icon : B.NotificationIcons().Icons())
        tips.push_back(icon->Data.Tip.ToUtf8());
    return tips;
}

std::vector<std::string> Win32Screen::Menu()
{
    std::vector<std::string> items;
    const ::HWND window = OpenWindowOfClass(L"#32768");
    HMENU menu = window ? reinterpret_cast<HMENU>(SendMessageW(window, MN_GETHMENU, 0, 0)) : nullptr;
    // Without an open menu the list stays empty. A greyed "About(&B)" reads as "About(B)
    // disabled".
    for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
        wchar_t text[256] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
        const bool enabled = !(GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED));
        items.push_back(Utf8(WithoutAccelerators(text)) + (enabled ? "" : " disabled"));
    }
    return items;
}

// The keys the menu's loop reads: down to the item and Enter (which
// leaves the menu open on a disabled item), or Escape.
bool Win32Screen::ChooseMenuItem(int index)
{
    const ::HWND window = OpenWindowOfClass(L"#32768");
    if (!window)
        return false;
    const auto key = [window](WPARAM code) { PostMessageW(window, WM_KEYDOWN, code, 0); };
    if (index < 0) {
        key(VK_ESCAPE);
        return true;
    }
    // The count assumes that no item is highlighted yet: the first Down reaches item 0, so index 2
    // takes three.
    for (int i = 0; i <= index; ++i)
        key(VK_DOWN);
    // Enter as the menu's loop reads it, once translated to a character.
    PostMessageW(window, WM_CHAR, L'\r', 0);
    return true;
}

std::vector<std::string> Win32Screen::MessageBox()
{
    const ::HWND box = OpenWindowOfClass(L"#32770");
    if (!box)
        return {};
    std::string text;
    // A box's icon is a Static without text, which the length test passes over. If several have
    // text, the last one counts.
    for (::HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (ClassOf(child) == L"Static" && GetWindowTextLengthW(child) > 0)
            text = Utf8(TextOf(child));
    return {Utf8(TextOf(box)), text};
}

bool Win32Screen::DismissMessageBox()
{
    const ::HWND box = OpenWindowOfClass(L"#32770");
    if (box)
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    return box;
}

// As a window manager does: raised and activated.
bool Win32Screen::Activate(const std::string& name)
{
    const ::HWND form = Find(name);
    if (!form)
        return false;
    SetWindowPos(form, ZOrderTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(form);
    SetActiveWindow(form);
    // The system may refuse a change of foreground, so the result is read back.
    return GetActiveWindow() == form;
}

// The system's word at a logoff.
bool Win32Screen::EndSession()
{
    // The session's end is announced only after the program has agreed to it; a refusal stops
    // here.
    if (!SendMessageW(Pump(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF))
        return false;
    SendMessageW(Pump(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    return true;
}

// Another start in the current folder, played by another claim from
// this process.
bool Win32Screen::StartAgain() { return !Win32Folder([] {}).Take(); }
bool Win32Screen::HoldFolderElsewhere()
{
    // Held as a member, this object lives on after the call, while the one in StartAgain ends with
    // its statement.
    FElsewhere = std::make_unique<Win32Folder>([] {});
    return FElsewhere->Take();
}

bool Win32Screen::BeginMove(const std::string& form)
{
    const ::HWND window = Find(form);
    // Sending this would not return until the move was over, leaving no chance to call Moving or
    // EndMove.
    if (window)
        PostMessageW(window, WM_SYSCOMMAND, SC_MOVE, 0);
    return window;
}

bool Win32Screen::Moving()
{
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    return GetGUIThreadInfo(GetCurrentThreadId(), &thread) && (thread.flags & GUI_INMOVESIZE);
}

bool Win32Screen::EndMove(const std::string& form)
{
    const ::HWND window = Find(form);
    // Enter ends the move where the form stands; the move loop takes the key from the queue.
    if (window)
        PostMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
    return window;
}

}  // namespace vcl
