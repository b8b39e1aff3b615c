/*
 * Delivers messages to receivers looked up by handle. HandleOne takes one step: it picks a quit, a
 * posted message, a timer a whole interval late, an input or a due timer, in that order. Deliver
 * looks the receiver up only at that moment, so a handle that has left gets nothing. SetCurrent
 * must be called before Current, and so before AllocateHWnd or Throttle is used. Throttle rests on
 * the loop's clock and on SetTimer and KillTimer.
 */
#include "platform/Messages.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace vcl {

namespace {
// Not owned: SetCurrent only stores the pointer, so the loop must outlive its use here or be
// replaced first.
MessageLoop* current = nullptr;
}

MessageLoop::MessageLoop(EventSource& events) : FEvents(events) {}

MessageLoop& MessageLoop::Current()
{
    if (!current)
        throw std::logic_error("no message loop: the layer is used outside a PlatformSession");
    return *current;
}

void MessageLoop::SetCurrent(MessageLoop* loop) { current = loop; }

HWND MessageLoop::NewHandle()
{
    // FLastHandle starts at 0 and is raised before it is returned, so the first handle is 1 and 0
    // is never handed out.
    if (FLastHandle == std::numeric_limits<HWND>::max())
        throw EOutOfResources();
    return ++FLastHandle;
}

void MessageLoop::Join(HWND handle, TWndMethod receiver) { FReceivers[handle] = std::move(receiver); }

void MessageLoop::Leave(HWND handle)
{
    FReceivers.erase(handle);
    // Posted messages stay in the queue; Deliver drops them when it finds no receiver.
    std::erase_if(FTimers, [handle](const Timer& t) { return t.Handle == handle; });
}

void MessageLoop::Deliver(HWND handle, TMessage& message)
{
    auto it = FReceivers.find(handle);
    if (it == FReceivers.end())
        return;
    // A copy: the receiver may leave while it handles the message.
    const TWndMethod receiver = it->second;
    receiver(message);
}

LRESULT MessageLoop::Send(HWND handle, UINT msg, WPARAM wParam, LPARAM lParam)
{
    TMessage message{msg, wParam, lParam, 0};
    Deliver(handle, message);
    return message.Result;
}

bool MessageLoop::Post(HWND handle, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!Joined(handle))
        return false;
    FPosted.emplace_back(handle, TMessage{msg, wParam, lParam, 0});
    return true;
}

void MessageLoop::HandleOne()
{
    // FTerminated is never reset here, so every loop that tests Terminated() stops, not just the
    // innermost.
    if (FQuitPosted) {
        FQuitPosted = false;
        FTerminated = true;
        return;
    }
    if (!FPosted.empty()) {
        // Taken off the queue before delivery: the receiver may run a nested loop, which would
        // otherwise deliver the same message again.
        std::pair<HWND, TMessage> posted = FPosted.front();
        FPosted.pop_front();
        Guard([&] { Deliver(posted.first, posted.second); });
        return;
    }
    std::optional<std::int64_t> deadline;
    if (const auto next = NextTimer(); next != FTimers.end()) {
        deadline = next->Due;
        // A timer a whole interval late goes before input, so a flood of
        // input (another program starting this one again and again) holds
        // no timer back by more than its interval.
        const std::int64_t now = FEvents.MonotonicMs();
        // With an interval of 100 and Due at 1000, input still goes first at 1099, and the timer
        // goes first at 1100. The minimum of 1 keeps a timer of interval 0 from passing input at
        // every step.
        if (now - next->Due >= std::max<std::int64_t>(next->Interval, 1)) {
            FireDueTimer(now);
            return;
        }
    }
    if (std::optional<InputEvent> input = FEvents.Next(deadline)) {
        if (input->Msg == WM_QUIT) {
            PostQuit();
            return;
        }
        TMessage message{input->Msg, input->WParam, input->LParam, 0};
        // The pointer is into `input`, which lasts only for this step, so a receiver must copy a
        // text it wants to keep.
        if (input->Msg == CN_EDITED)
            message.LParam = reinterpret_cast<LPARAM>(&input->Text);
        Guard([&] { Deliver(input->Target, message); });
        return;
    }
    // The clock is read again because Next may have waited. If no timer is due yet, the step ends
    // with nothing delivered.
    FireDueTimer(FEvents.MonotonicMs());
}

std::vector<MessageLoop::Timer>::iterator MessageLoop::NextTimer()
{
    // Order settles equal due times. Starting and firing both give a timer a fresh, higher Order,
    // so timers due in the same millisecond take turns.
    return std::min_element(FTimers.begin(), FTimers.end(), [](const Timer& a, const Timer& b) {
        return a.Due != b.Due ? a.Due < b.Due : a.Order < b.Order;
    });
}

// The next due time counts from `now`, so missed intervals are not made up: due at 1000 with
// interval 100 and fired at 1250, a timer is next due at 1350.
void MessageLoop::FireDueTimer(std::int64_t now)
{
    const auto next = NextTimer();
    if (next == FTimers.end() || next->Due > now)
        return;
    // Due again before the handler runs, so a loop nested in the handler
    // keeps this timer going.
    next->Due = now + next->Interval;
    next->Order = FTimerOrder++;
    // Copied out first: the handler may set or kill timers, which can move or erase the vector's
    // elements and leave `next` invalid.
    const HWND handle = next->Handle;
    const WPARAM id = next->Id;
    Guard([&] { Send(handle, WM_TIMER, id, 0); });
}

bool MessageLoop::SetTimer(HWND handle, WPARAM id, UINT interval)
{
    auto it = std::find_if(FTimers.begin(), FTimers.end(),
                           [&](const Timer& t) { return t.Handle == handle && t.Id == id; });
    if (it == FTimers.end()) {
        // Only a new timer needs a place; restarting one that exists works with a full table too.
        if (FTimers.size() >= MaxTimers)
            return false;
        it = FTimers.insert(FTimers.end(), Timer{handle, id, 0, 0, 0});
    }
    it->Interval = interval;
    it->Due = FEvents.MonotonicMs() + interval;
    it->Order = FTimerOrder++;
    return true;
}

void MessageLoop::KillTimer(HWND handle, WPARAM id)
{
    std::erase_if(FTimers, [&](const Timer& t) { return t.Handle == handle && t.Id == id; });
}

HWND AllocateHWnd(TWndMethod method)
{
    MessageLoop& loop = MessageLoop::Current();
    const HWND handle = loop.NewHandle();
    loop.Join(handle, std::move(method));
    return handle;
}

void DeallocateHWnd(HWND handle) { MessageLoop::Current().Leave(handle); }

Throttle::Throttle(HWND window, WPARAM id, UINT interval, std::function<void()> run)
    : FWindow(window), FId(id), FInterval(interval), FRun(std::move(run))
{
}

void Throttle::Ask()
{
    if (FWaiting)
        return;
    MessageLoop& loop = MessageLoop::Current();
    // Before the first run the wait counts as a full interval, so the first request runs at once.
    const std::int64_t since = FRanAt ? loop.Events().MonotonicMs() - *FRanAt : FInterval;
    if (since >= FInterval) {
        Run();
        return;
    }
    // With an interval of 500 and a last run 200 ms ago, the timer is set for 300. When the table
    // is full FWaiting stays false, so the next Ask tries again.
    FWaiting = loop.SetTimer(FWindow, FId, static_cast<UINT>(FInterval - since));
}

bool Throttle::Timer(WPARAM id)
{
    if (id != FId)
        return false;
    // Loop timers repeat, so this one is killed to fire once. FWaiting is cleared before Run so
    // that an Ask made by the action can start a new wait.
    MessageLoop::Current().KillTimer(FWindow, FId);
    FWaiting = false;
    Run();
    return true;
}

void Throttle::Run()
{
    // Noted before the action runs, so the interval counts from its start, and a run that throws
    // still counts.
    FRanAt = MessageLoop::Current().Events().MonotonicMs();
    FRun();
}

}  // namespace vcl
