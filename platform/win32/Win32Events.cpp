#include "platform/win32/Win32Events.h"

// mingw-w64's inline GetCurrentFiber reads the thread's block through a
// zero-length array, which GCC's bounds check takes for an overrun.
#pragma GCC diagnostic ignored "-Warray-bounds"

#include <algorithm>
#include <stdexcept>

namespace vcl {
namespace {

constexpr UINT_PTR DeadlineTimer = 1;
// Posted to the pump window: work for the native fiber is waiting.
constexpr UINT WM_RUNNATIVE = WM_APP + 1;
const wchar_t* const PumpClass = L"TokotokoBellPump";

// 100-nanosecond ticks since 1601-01-01, and milliseconds since 1970.
constexpr std::int64_t TicksAt1970 = 116444736000000000LL;

std::int64_t Ticks(const FILETIME& time)
{
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

}  // namespace

Win32EventSource::Win32EventSource()
{
    if (IsThreadAFiber()) {
        FLayerFiber = GetCurrentFiber();
    } else {
        FLayerFiber = ConvertThreadToFiber(nullptr);
        FConvertedThread = true;
    }
    FNativeFiber = CreateFiber(0, NativeMain, this);
    if (!FLayerFiber || !FNativeFiber)
        throw std::runtime_error("cannot make the fibers of the message loop");

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = PumpProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = PumpClass;
    RegisterClassExW(&windowClass);
    // Top-level, so that it hears the session's end; never shown.
    FPump = CreateWindowExW(0, PumpClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr),
                            this);
    if (!FPump)
        throw std::runtime_error("cannot make the message loop's window");
}

Win32EventSource::~Win32EventSource()
{
    DestroyWindow(FPump);
    // A modal loop the native fiber may still be in goes with its stack.
    DeleteFiber(FNativeFiber);
    if (FConvertedThread)
        ConvertFiberToThread();
}

std::int64_t Win32EventSource::UtcMs()
{
    FILETIME utc{};
    GetSystemTimeAsFileTime(&utc);
    return (Ticks(utc) - TicksAt1970) / 10000;
}

std::int64_t Win32EventSource::UtcOffsetMs(std::int64_t utcMs)
{
    const std::uint64_t ticks = static_cast<std::uint64_t>(utcMs * 10000 + TicksAt1970);
    const FILETIME utc{static_cast<::DWORD>(ticks), static_cast<::DWORD>(ticks >> 32)};
    SYSTEMTIME universal{}, local{};
    FILETIME shown{};
    // The zone's rules for that date, summer time included.
    if (!FileTimeToSystemTime(&utc, &universal) || !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local) ||
        !SystemTimeToFileTime(&local, &shown))
        return 0;
    return (Ticks(shown) - Ticks(utc)) / 10000;
}

std::int64_t Win32EventSource::MonotonicMs() { return static_cast<std::int64_t>(GetTickCount64()); }

void Win32EventSource::RunNative(std::function<void()> work)
{
    FNativeWork.push_back(std::move(work));
    PostMessageW(FPump, WM_RUNNATIVE, 0, 0);
}

void Win32EventSource::AddPumpHandler(PumpHandler handler) { FPumpHandlers.push_back(std::move(handler)); }

bool Win32EventSource::OnNativeFiber() const { return GetCurrentFiber() == FNativeFiber; }

void Win32EventSource::YieldIfReady()
{
    if (!OnNativeFiber())
        return;
    if (Reported() || (FDeadline && MonotonicMs() >= *FDeadline))
        SwitchToFiber(FLayerFiber);
}

void Win32EventSource::Wait(std::optional<std::int64_t> deadline)
{
    const std::int64_t now = MonotonicMs();
    FDeadline = deadline;
    // Once the deadline has come, the native loop only drains its queue
    // and comes back.
    FPolling = deadline && now >= *deadline;
    if (deadline) {
        const std::int64_t wait = std::clamp<std::int64_t>(*deadline - now, USER_TIMER_MINIMUM, 0x7FFFFFFF);
        SetTimer(FPump, DeadlineTimer, static_cast<UINT>(wait), nullptr);
    } else {
        KillTimer(FPump, DeadlineTimer);
    }
    SwitchToFiber(FNativeFiber);
    FPolling = false;
}

void CALLBACK Win32EventSource::NativeMain(void* self) { static_cast<Win32EventSource*>(self)->NativeLoop(); }

void Win32EventSource::NativeLoop()
{
    for (;;) {
        MSG msg{};
        if (FPolling) {
            if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                SwitchToFiber(FLayerFiber);
                continue;
            }
        } else if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
            msg.message = WM_QUIT;
        }
        if (msg.message == WM_QUIT)
            Report(0, WM_QUIT);
        else
            Dispatch(msg);
        if (Reported() || (!FPolling && FDeadline && MonotonicMs() >= *FDeadline))
            SwitchToFiber(FLayerFiber);
    }
}

void Win32EventSource::Dispatch(MSG& msg)
{
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // Bit 30: the key was down already, a repeat. A key held when the
        // control got the keyboard repeats without having gone down here.
        if (!(msg.lParam & (1 << 30)))
            FKeyDownAt = MonotonicMs();
        else if (FPressedBy != ClickByKey)
            FKeyDownAt = std::numeric_limits<std::int64_t>::min();
        FPressedBy = ClickByKey;
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        FPressedBy = ClickByPointer;
        break;
    default:
        break;
    }
    // Tab, the arrow keys, Enter and the accelerators of a form's controls,
    // as in a dialog.
    if (msg.hwnd) {
        ::HWND root = GetAncestor(msg.hwnd, GA_ROOT);
        if (root && (GetWindowLongW(root, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) && IsDialogMessageW(root, &msg))
            return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

LRESULT CALLBACK Win32EventSource::PumpProc(::HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32EventSource*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, msg, wParam, lParam);
    switch (msg) {
    case WM_TIMER:
        if (wParam != DeadlineTimer)
            break;
        KillTimer(window, DeadlineTimer);
        self->YieldIfReady();
        return 0;
    case WM_RUNNATIVE:
        while (!self->FNativeWork.empty()) {
            std::function<void()> work = std::move(self->FNativeWork.front());
            self->FNativeWork.pop_front();
            work();
        }
        return 0;
    default:
        break;
    }
    for (const PumpHandler& handler : self->FPumpHandlers)
        if (LRESULT result = 0; handler(msg, wParam, lParam, result))
            return result;
    return DefWindowProcW(window, msg, wParam, lParam);
}

}  // namespace vcl
