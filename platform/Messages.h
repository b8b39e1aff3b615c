// The message loop: receivers, posted messages, timers, the guard.
//
// Anything can receive messages by joining the loop's table with a handle
// and a window procedure: a control's window, a message box, a hidden
// window made by AllocateHWnd, a timer's window. Handles are handed out
// here and never reused, so input or a posted message for a receiver that
// has left is dropped.
//
// Handling one message means: a quit that was asked for ends the loops;
// otherwise a posted message goes first; otherwise wait for the user's next
// input or the next due timer, whichever comes first, and deliver it. The
// session's request to end (WM_QUIT as input, for no window) posts the
// quit message instead.
// Every loop -- the main loop, a modal show, a message box, a pop-up menu
// -- is a repetition of that step, so loops nest on the call stack and
// each one delivers everything. Timers belong to the loop object, not to
// one loop: a timer fires in whatever loop is running, at most once per
// step, and is due again one interval after it fired; input waiting at the
// same time goes first, unless the timer is a whole interval late.
//
// Every delivery from the loop runs under the guard: an Exception goes to
// OnException (the application's error box) and the loop carries on; an
// EAbort is dropped silently; anything else goes on up. SendMessage
// delivers at once, with no guard of its own.
#pragma once

#include "platform/Backend.h"
#include "platform/SysUtils.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace vcl {

using TWndMethod = std::function<void(TMessage& message)>;

class MessageLoop {
public:
    explicit MessageLoop(EventSource& events);
    MessageLoop(const MessageLoop&) = delete;
    MessageLoop& operator=(const MessageLoop&) = delete;

    // The loop of the running layer.
    static MessageLoop& Current();
    static void SetCurrent(MessageLoop* loop);

    // --- receivers ---
    HWND NewHandle();
    void Join(HWND handle, TWndMethod receiver);
    void Leave(HWND handle);
    bool Joined(HWND handle) const { return FReceivers.contains(handle); }
    std::size_t ReceiverCount() const { return FReceivers.size(); }

    // --- delivery ---
    // Delivers at once; 0 when nobody has the handle.
    LRESULT Send(HWND handle, UINT msg, WPARAM wParam, LPARAM lParam);
    // Queues a message for a later step; false when nobody has the handle.
    bool Post(HWND handle, UINT msg, WPARAM wParam, LPARAM lParam);
    void PostQuit() { FQuitPosted = true; }
    bool Terminated() const { return FTerminated; }

    // One message, as described above.
    void HandleOne();

    // --- timers ---
    // Starts or restarts timer `id` of `handle`: WM_TIMER with WParam `id`
    // every `interval` ms. False when the table is full.
    bool SetTimer(HWND handle, WPARAM id, UINT interval);
    void KillTimer(HWND handle, WPARAM id);
    static constexpr size_t MaxTimers = 10000;

    // --- the guard ---
    std::function<void(const Exception&)> OnException;
    template <class F>
    void Guard(F&& f)
    {
        try {
            f();
        } catch (const EAbort&) {
        } catch (const Exception& e) {
            if (!OnException)
                throw;
            OnException(e);
        }
    }

    EventSource& Events() { return FEvents; }

private:
    struct Timer {
        HWND Handle;
        WPARAM Id;
        UINT Interval;
        std::int64_t Due;
        std::uint64_t Order;
    };
    void Deliver(HWND handle, TMessage& message);
    std::vector<Timer>::iterator NextTimer();  // the one due first
    void FireDueTimer(std::int64_t now);

    EventSource& FEvents;
    HWND FLastHandle = 0;
    std::unordered_map<HWND, TWndMethod> FReceivers;
    std::deque<std::pair<HWND, TMessage>> FPosted;
    std::vector<Timer> FTimers;
    std::uint64_t FTimerOrder = 0;
    bool FQuitPosted = false;
    bool FTerminated = false;
};

// A hidden window whose messages go to `method`; DeallocateHWnd ends it.
HWND AllocateHWnd(TWndMethod method);
void DeallocateHWnd(HWND handle);

// Runs an action at most once an interval, however often it is asked for:
// a request runs it at once when the last run is an interval old or more,
// and those that come sooner make one more run at that interval's end;
// nothing is kept for each request. The wait is timer `id` of `window`,
// whose window procedure hands its WM_TIMER to Timer().
class Throttle {
public:
    Throttle(HWND window, WPARAM id, UINT interval, std::function<void()> run);
    void Ask();
    // WM_TIMER of the window: false when timer `id` is not this one's.
    bool Timer(WPARAM id);

private:
    void Run();
    HWND FWindow;
    WPARAM FId;
    UINT FInterval;
    std::function<void()> FRun;
    std::optional<std::int64_t> FRanAt;  // MonotonicMs of the last run
    bool FWaiting = false;               // one more is due at the interval's end
};

}  // namespace vcl
