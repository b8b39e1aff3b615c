#include "platform/Application.h"

#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"

#include <algorithm>

namespace vcl {

TApplication* Application = nullptr;

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

TApplication::~TApplication()
{
    // Forms go before the timer table and window map they use.
    DestroyComponents();
}

void TApplication::SetTitle(AnsiString title)
{
    FTitle = std::move(title);
    CurrentBackend().SetApplicationTitle(FTitle);
}

void TApplication::Notification(TComponent* component, TOperation operation)
{
    if (operation == TOperation::opRemove && component == FMainForm)
        FMainForm = nullptr;
}

void TApplication::Run()
{
    if (FMainForm)
        FMainForm->Show();
    while (!FTerminated)
        HandleMessage();
}

void TApplication::HandleMessage()
{
    if (FQuitPosted) {
        FQuitPosted = false;
        FTerminated = true;
        return;
    }
    Backend& backend = CurrentBackend();
    std::optional<std::int64_t> deadline;
    for (const TimerSlot& slot : FTimers)
        if (!deadline || slot.Due < *deadline)
            deadline = slot.Due;
    if (std::optional<BackendEvent> event = backend.Wait(deadline))
        Dispatch(*event);
    else
        FireDueTimer(backend.MonotonicMs());
}

void TApplication::Dispatch(const BackendEvent& event)
{
    if (event.What == BackendEvent::Kind::Dismiss) {
        if (auto it = FMessageBoxes.find(event.Target); it != FMessageBoxes.end())
            it->second = true;
        return;
    }
    auto it = FWindows.find(event.Target);
    if (it == FWindows.end() || !it->second->AcceptsInput())
        return;
    TControl* control = it->second;
    Guard([&] { control->HandleInput(event); });
}

void TApplication::FireDueTimer(std::int64_t now)
{
    auto next = std::min_element(FTimers.begin(), FTimers.end(), [](const TimerSlot& a, const TimerSlot& b) {
        return a.Due != b.Due ? a.Due < b.Due : a.Order < b.Order;
    });
    if (next == FTimers.end() || next->Due > now)
        return;
    // Due again before the handler runs, so a loop nested in the handler
    // keeps this timer going.
    next->Due = now + next->Interval;
    next->Order = FTimerOrder++;
    TTimer* timer = next->Timer;
    Guard([timer] { timer->DoTimer(); });
}

void TApplication::StartTimer(TTimer* timer, int interval)
{
    auto it = std::find_if(FTimers.begin(), FTimers.end(), [timer](const TimerSlot& s) { return s.Timer == timer; });
    if (it == FTimers.end()) {
        if (FTimers.size() >= MaxTimers)
            throw EOutOfResources();
        it = FTimers.insert(FTimers.end(), TimerSlot{timer, 0, 0, 0});
    }
    it->Interval = interval;
    it->Due = CurrentBackend().MonotonicMs() + interval;
    it->Order = FTimerOrder++;
}

void TApplication::StopTimer(TTimer* timer)
{
    std::erase_if(FTimers, [timer](const TimerSlot& s) { return s.Timer == timer; });
}

void TApplication::RegisterWindow(WindowId id, TControl* control) { FWindows[id] = control; }
void TApplication::UnregisterWindow(WindowId id) { FWindows.erase(id); }

std::vector<TForm*> TApplication::DisableTaskWindows(TForm* except)
{
    std::vector<TForm*> disabled;
    for (int i = 0; i < Screen->FormCount(); ++i) {
        TForm* f = Screen->Forms(i);
        if (f != except && f->GetVisible() && f->GetEnabled() && !f->DisabledBySystem()) {
            f->SetSystemDisabled(true);
            disabled.push_back(f);
        }
    }
    return disabled;
}

void TApplication::EnableTaskWindows(const std::vector<TForm*>& forms)
{
    for (TForm* f : forms) {
        // Only forms that still exist: one may have gone while the loop ran.
        for (int i = 0; i < Screen->FormCount(); ++i)
            if (Screen->Forms(i) == f)
                f->SetSystemDisabled(false);
    }
}

void TApplication::MessageBox(const AnsiString& text, const AnsiString& caption, BeepKind icon)
{
    TForm* active = Screen->ActiveForm();
    const std::vector<TForm*> disabled = DisableTaskWindows(nullptr);
    Backend& backend = CurrentBackend();
    const WindowId box = backend.ShowMessageBox(text, caption, icon);
    FMessageBoxes[box] = false;
    struct Close {
        TApplication* App;
        WindowId Box;
        const std::vector<TForm*>& Disabled;
        TForm* Active;
        ~Close()
        {
            App->FMessageBoxes.erase(Box);
            CurrentBackend().DestroyWindow(Box);
            App->EnableTaskWindows(Disabled);
            // The window that was active before gets the focus back, if it
            // is still there.
            for (int i = 0; i < Screen->FormCount(); ++i)
                if (Screen->Forms(i) == Active && Active->GetVisible())
                    App->Guard([this] { Active->SetFocus(); });
        }
    } close{this, box, disabled, active};
    while (!FMessageBoxes[box] && !FTerminated)
        HandleMessage();
}

void TApplication::ShowException(const Exception& e)
{
    MessageBox(e.Message() + ".", FTitle, BeepKind::Error);
}

PlatformSession::PlatformSession(Backend& backend)
{
    SetCurrentBackend(&backend);
    RegisterStandardClasses();
    Screen = new TScreen(nullptr);
    Application = new TApplication(nullptr);
}

PlatformSession::~PlatformSession()
{
    delete Application;
    Application = nullptr;
    delete Screen;
    Screen = nullptr;
    SetCurrentBackend(nullptr);
}

}  // namespace vcl
