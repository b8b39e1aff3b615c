// The Win32 event source: the clock, and the native message loop run on a
// fiber of its own until the user has done something or a deadline has
// come.
//
// The layer runs on the thread's first fiber; every native message is
// dispatched on the second, the native fiber, which may block in a modal
// loop of the system's (TrackPopupMenu, a message box, a title bar
// dragged) for as long as the user keeps it open. Window procedures only
// report into the layer's queue. Wait() sets a native timer for the
// layer's deadline and switches to the native fiber, which switches back
// as soon as something is reported or that timer fires -- from its own
// loop or from inside whichever modal loop is running -- and the next Wait
// resumes it where it was. So the layer's handlers always run on the first fiber,
// from the layer's own loops, and its timers fire while a menu is open.
//
// What must run a modal loop (a pop-up menu, a message box) is only begun
// by the layer's call: RunNative() posts it to the native fiber, which
// runs it from whatever loop is running there, nested if need be.
//
// Input to a button remembers how it came: a key (with the time it went
// down) or the pointer, as the layer's click reports say.
#pragma once

#include <windows.h>

#include "platform/Backend.h"

#include <deque>
#include <functional>
#include <limits>
#include <vector>

namespace vcl {

class Win32EventSource final : public EventSource {
public:
    Win32EventSource();
    ~Win32EventSource() override;
    Win32EventSource(const Win32EventSource&) = delete;
    Win32EventSource& operator=(const Win32EventSource&) = delete;

    std::int64_t UtcMs() override;
    std::int64_t UtcOffsetMs(std::int64_t utcMs) override;
    std::int64_t MonotonicMs() override;
    void Wait(std::optional<std::int64_t> deadline) override;

    // Runs `work` on the native fiber, from the loop that runs there.
    void RunNative(std::function<void()> work);
    // A hidden top-level window of the backend's own, which every native
    // modal loop dispatches to.
    ::HWND PumpWindow() const { return FPump; }
    // A handler of the messages the pump window gets that are not the
    // event source's own (the session's end, the tray's callbacks): true
    // when it took the message, with its result.
    using PumpHandler = std::function<bool(UINT, WPARAM, LPARAM, LRESULT&)>;
    void AddPumpHandler(PumpHandler handler);
    // Whether the last input was a key: how a button was pressed just now,
    // and when that key went down.
    WPARAM PressedBy() const { return FPressedBy; }
    std::int64_t KeyDownAt() const { return FKeyDownAt; }
    void ClickReported() { FPressedBy = ClickByPointer; }

protected:
    // On the native fiber, the layer hears of a report at once, even from
    // inside a modal loop.
    void Reporting() override { YieldIfReady(); }

private:
    static void CALLBACK NativeMain(void* self);
    static LRESULT CALLBACK PumpProc(::HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
    void NativeLoop();
    void Dispatch(MSG& msg);
    // Back to the layer's fiber, when it has something to do.
    void YieldIfReady();
    bool OnNativeFiber() const;

    void* FLayerFiber = nullptr;
    void* FNativeFiber = nullptr;
    bool FConvertedThread = false;
    ::HWND FPump = nullptr;
    std::deque<std::function<void()>> FNativeWork;
    std::optional<std::int64_t> FDeadline;
    // The layer asked the native loop only for what it already holds.
    bool FPolling = false;
    std::vector<PumpHandler> FPumpHandlers;
    WPARAM FPressedBy = ClickByPointer;
    std::int64_t FKeyDownAt = 0;
};

}  // namespace vcl
