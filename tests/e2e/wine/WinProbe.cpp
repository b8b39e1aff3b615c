// What a person sees of a Windows program's windows, read from another
// process in the same wine prefix (wine has no accessibility bus, but the
// window messages reach across processes), and a hand to press its buttons
// and keys. Output is JSON in UTF-8, one line per command.
//
//   win_probe windows TITLE      the top-level windows called TITLE (all
//                                when TITLE is "*"), each with its
//                                controls: class, text, rectangles,
//                                visibility, a combo box's items and
//                                selection; the foreground window, and the
//                                active window and the one with the
//                                keyboard in the first window's thread
//   win_probe click TITLE TEXT   presses the button TEXT (its '&' marks
//                                ignored) of the window TITLE (BM_CLICK,
//                                posted: a modal loop it opens must not
//                                hold the probe)
//   win_probe key TITLE VK       posts the virtual key VK (decimal) down
//                                and up to the control with the keyboard
//                                in TITLE's thread
//   win_probe close TITLE        posts WM_CLOSE to the window TITLE
//   win_probe starts N           posts the word of another start
//                                ("TokotokoBellStartedAgain") N times to
//                                the list folder's copy, as fast as it
//                                can, and prints how many were taken
//   win_probe ready              whether a program started now gets windows
//                                on the X display: makes a top-level window
//                                and looks for its X window (wine's desktop
//                                process refuses windows while it ends, and
//                                one started for no display gives windows
//                                none)
//
// Exit status 0 when the window was found (and the action done), 1 when
// not, 2 on a wrong command line.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                        nullptr);
    return out;
}

std::string Json(const std::wstring& text)
{
    std::string out = "\"";
    for (const char c : Utf8(text)) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Json(const RECT& rect)
{
    return "[" + std::to_string(rect.left) + "," + std::to_string(rect.top) + "," + std::to_string(rect.right) + "," +
           std::to_string(rect.bottom) + "]";
}

std::string Json(bool value) { return value ? "true" : "false"; }

// A message to another process's window, answered within a second or
// not at all (0): a program that does not answer must not hold the probe.
LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 1000, &result))
        return 0;
    return static_cast<LRESULT>(result);
}

std::wstring Text(HWND window)
{
    std::wstring text(Send(window, WM_GETTEXTLENGTH) + 1, L'\0');
    text.resize(Send(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
    return text;
}

// A top-level window's title, as the system keeps it: no message, so a
// window that does not answer is still found.
std::wstring Title(HWND window)
{
    std::wstring text(GetWindowTextLengthW(window) + 1, L'\0');
    text.resize(GetWindowTextW(window, text.data(), static_cast<int>(text.size())));
    return text;
}

std::wstring ClassOf(HWND window)
{
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

// A combo box's items and the index of its selection (-1: none).
std::string ComboItems(HWND combo)
{
    const LRESULT count = Send(combo, CB_GETCOUNT);
    std::string items;
    for (LRESULT i = 0; i < count; ++i) {
        std::wstring item(Send(combo, CB_GETLBTEXTLEN, i) + 1, L'\0');
        const LRESULT copied = Send(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()));
        item.resize(copied > 0 ? copied : 0);
        items += (i ? "," : "") + Json(item);
    }
    return ",\"items\":[" + items + "],\"selection\":" + std::to_string(Send(combo, CB_GETCURSEL));
}

// A window's fields, as an object left open for more.
std::string Describe(HWND window)
{
    RECT rect{}, client{};
    GetWindowRect(window, &rect);
    GetClientRect(window, &client);
    const LONG_PTR extended = GetWindowLongPtrW(window, GWL_EXSTYLE);
    const std::wstring className = ClassOf(window);
    std::string out = "{\"hwnd\":" + std::to_string(reinterpret_cast<UINT_PTR>(window)) +
                      ",\"class\":" + Json(className) + ",\"text\":" + Json(Text(window)) +
                      ",\"id\":" + std::to_string(GetWindowLongPtrW(window, GWLP_ID)) +
                      ",\"visible\":" + Json(IsWindowVisible(window) != FALSE) +
                      ",\"enabled\":" + Json(IsWindowEnabled(window) != FALSE) +
                      ",\"iconic\":" + Json(IsIconic(window) != FALSE) +
                      ",\"topmost\":" + Json((extended & WS_EX_TOPMOST) != 0) + ",\"rect\":" + Json(rect) +
                      ",\"client\":" + Json(client);
    if (_wcsicmp(className.c_str(), L"ComboBox") == 0)
        out += ComboItems(window);
    return out;
}

struct Search {
    std::wstring Title;
    std::vector<HWND> Found;
};

BOOL CALLBACK Collect(HWND window, LPARAM parameter)
{
    auto& search = *reinterpret_cast<Search*>(parameter);
    if (search.Title == L"*" || Title(window) == search.Title)
        search.Found.push_back(window);
    return TRUE;
}

// Top-level windows called title, front to back.
std::vector<HWND> TopLevel(const std::wstring& title)
{
    Search search{title, {}};
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

std::vector<HWND> Children(HWND parent)
{
    Search search{L"*", {}};
    EnumChildWindows(parent, Collect, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

std::wstring WithoutMarks(std::wstring text)
{
    std::wstring out;
    for (const wchar_t c : text)
        if (c != L'&')
            out += c;
    return out;
}

int Windows(const std::wstring& title)
{
    const std::vector<HWND> found = TopLevel(title);
    std::string out;
    for (HWND window : found) {
        std::string children;
        for (HWND child : Children(window))
            children += (children.empty() ? "" : ",") + Describe(child) + "}";
        out += (out.empty() ? "" : ",") + Describe(window) + ",\"owner\":" +
               std::to_string(reinterpret_cast<UINT_PTR>(GetWindow(window, GW_OWNER))) + ",\"controls\":[" +
               children + "]}";
    }
    // The window with the keyboard and the active one of the first window's
    // thread.
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    if (!found.empty())
        GetGUIThreadInfo(GetWindowThreadProcessId(found.front(), nullptr), &thread);
    std::printf("{\"foreground\":%llu,\"active\":%llu,\"focus\":%llu,\"windows\":[%s]}\n",
                static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(GetForegroundWindow())),
                static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(thread.hwndActive)),
                static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(thread.hwndFocus)), out.c_str());
    return found.empty() ? 1 : 0;
}

int Click(const std::wstring& title, const std::wstring& button)
{
    for (HWND window : TopLevel(title))
        for (HWND child : Children(window))
            if (_wcsicmp(ClassOf(child).c_str(), L"Button") == 0 && WithoutMarks(Text(child)) == WithoutMarks(button)) {
                PostMessageW(child, BM_CLICK, 0, 0);
                return 0;
            }
    return 1;
}

int Key(const std::wstring& title, UINT key)
{
    const std::vector<HWND> found = TopLevel(title);
    if (found.empty())
        return 1;
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(found.front(), nullptr), &info);
    HWND target = info.hwndFocus ? info.hwndFocus : found.front();
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
    PostMessageW(target, WM_KEYDOWN, key, scan | 1);
    PostMessageW(target, WM_KEYUP, key, scan | 1 | (LPARAM(3) << 30));
    return 0;
}

int Close(const std::wstring& title)
{
    const std::vector<HWND> found = TopLevel(title);
    for (HWND window : found)
        PostMessageW(window, WM_CLOSE, 0, 0);
    return found.empty() ? 1 : 0;
}

int Starts(int count)
{
    HWND folder = FindWindowW(L"TokotokoBellFolder", nullptr);
    if (!folder)
        return 1;
    const UINT startedAgain = RegisterWindowMessageW(L"TokotokoBellStartedAgain");
    int taken = 0;
    for (int i = 0; i < count; ++i)
        taken += PostMessageW(folder, startedAgain, 0, 0) ? 1 : 0;
    std::printf("%d\n", taken);
    return 0;
}

int Ready()
{
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!window) {
        std::fprintf(stderr, "win_probe: no window (error %lu)\n", GetLastError());
        return 1;
    }
    // Wine's X11 driver names a window's X window in this property.
    const bool onX = GetPropW(window, L"__wine_x11_whole_window") != nullptr;
    DestroyWindow(window);
    if (!onX)
        std::fputs("win_probe: a window with no X window\n", stderr);
    return onX ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::vector<std::wstring> args(argv + 1, argv + argc);
    int status = 2;
    if (args.size() == 2 && args[0] == L"windows")
        status = Windows(args[1]);
    else if (args.size() == 3 && args[0] == L"click")
        status = Click(args[1], args[2]);
    else if (args.size() == 3 && args[0] == L"key")
        status = Key(args[1], static_cast<UINT>(_wtoi(args[2].c_str())));
    else if (args.size() == 2 && args[0] == L"close")
        status = Close(args[1]);
    else if (args.size() == 2 && args[0] == L"starts")
        status = Starts(_wtoi(args[1].c_str()));
    else if (args.size() == 1 && args[0] == L"ready")
        status = Ready();
    else
        std::fputs("usage: win_probe windows TITLE | click TITLE BUTTON | key TITLE VK | close TITLE | starts N | "
                   "ready\n",
                   stderr);
    std::fflush(stdout);
    return status;
}
