// The application object: the message loop, the timers, the guards.
//
// Handling one message means: a quit that was asked for ends the loops;
// otherwise wait for the next input or the next due timer, whichever comes
// first, and dispatch it. Every loop -- Run, a modal show, a message box --
// is a repetition of that step, so loops nest on the call stack and each
// one delivers everything. Timers belong to the application, not to a loop:
// a timer fires in whatever loop is running, at most once per step, and is
// due again one interval after it fired; input waiting at the same time
// goes first.
//
// Event handlers run under a guard: an Exception is shown in the error box
// and the loop carries on; an EAbort is dropped silently; anything else
// goes on up. The error box is the message box with the exception's
// message plus ".", the application's title as caption and the stop icon;
// it has a loop of its own.
#pragma once

#include "platform/Classes.h"
#include "platform/Forms.h"

#include <cstdint>
#include <new>
#include <unordered_map>
#include <vector>

namespace vcl {

class TTimer;

class TApplication : public TComponent {
public:
    explicit TApplication(TComponent* AOwner);
    ~TApplication() override;

    void Initialize() {}
    AnsiString GetTitle() const { return FTitle; }
    void SetTitle(AnsiString title);
    TProp<AnsiString, TApplication> Title{this, &TApplication::GetTitle, &TApplication::SetTitle};
    bool ShowHint = true;

    // Creates a form of class T owned by the application and stores it in
    // `ref` before its construction begins, so code run while it is built
    // already sees it. A failed construction leaves `ref` null and passes
    // the exception on. The first form created is the main form.
    template <class T>
    void CreateForm(T*& ref)
    {
        void* memory = ::operator new(sizeof(T));
        ref = static_cast<T*>(memory);
        try {
            new (memory) T(this);
        } catch (...) {
            ref = nullptr;
            ::operator delete(memory);
            throw;
        }
        if (!FMainForm)
            FMainForm = ref;
    }
    TForm* MainForm() const { return FMainForm; }

    // Shows the main form and handles messages until the quit message.
    void Run();
    void HandleMessage();
    // Posts the quit message.
    void Terminate() { FQuitPosted = true; }
    bool Terminated() const { return FTerminated; }

    void ShowException(const Exception& e);
    // Runs `f` under the guard that event dispatch uses.
    template <class F>
    void Guard(F&& f)
    {
        try {
            f();
        } catch (const EAbort&) {
        } catch (const Exception& e) {
            ShowException(e);
        }
    }
    // A message box in a loop of its own; returns when it is answered.
    void MessageBox(const AnsiString& text, const AnsiString& caption, BeepKind icon);

    // Disables every showing form except `except`, for a modal loop;
    // returns the forms to enable again.
    std::vector<TForm*> DisableTaskWindows(TForm* except);
    void EnableTaskWindows(const std::vector<TForm*>& forms);

    // The timer table; TTimer keeps itself in it while it runs.
    void StartTimer(TTimer* timer, int interval);
    void StopTimer(TTimer* timer);
    static constexpr size_t MaxTimers = 10000;

    // Native windows and who receives their input.
    void RegisterWindow(WindowId id, TControl* control);
    void UnregisterWindow(WindowId id);

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    struct TimerSlot {
        TTimer* Timer;
        int Interval;
        std::int64_t Due;
        std::uint64_t Order;
    };
    void Dispatch(const BackendEvent& event);
    void FireDueTimer(std::int64_t now);

    AnsiString FTitle;
    TForm* FMainForm = nullptr;
    bool FQuitPosted = false;
    bool FTerminated = false;
    std::vector<TimerSlot> FTimers;
    std::uint64_t FTimerOrder = 0;
    std::unordered_map<WindowId, TControl*> FWindows;
    std::unordered_map<WindowId, bool> FMessageBoxes;  // open box -> answered
};

extern TApplication* Application;

// Sets up the layer on a backend: the screen and application objects.
// Its end is the program's exit processing: the application object is
// destroyed with every component it owns.
class PlatformSession {
public:
    explicit PlatformSession(Backend& backend);
    PlatformSession(const PlatformSession&) = delete;
    PlatformSession& operator=(const PlatformSession&) = delete;
    ~PlatformSession();
};

}  // namespace vcl
