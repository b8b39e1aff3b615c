// The screen's part of the forms: the application window's state, the
// modal forms' order, and the windows a modal loop disables.
#include "platform/Forms.h"

#include "platform/Messages.h"

#include <algorithm>

namespace vcl {

// DisableTaskWindows uses this without a null test, so a screen must be set before it is called.
TScreen* Screen = nullptr;

void TScreen::SetMainForm(TForm* form)
{
    TForm* previous = FMainForm;
    FMainForm = form;
    // The form that loses the role sends its taskbar state as well as the one that gains it.
    // Either may be null, as previous is on the first call.
    for (TForm* f : {previous, form})
        if (f)
            f->SendInTaskbar();
}

void TScreen::ShowApplicationWindow(int command)
{
    switch (command) {
    case SW_MINIMIZE:
        if (!CurrentBackend().HasCapability(Capability::MinimizedWindowsReachable) &&
            !CurrentBackend().Tray().HostPresent())
            break;
        for (TForm* f : FForms)
            if (f->GetVisible())
                f->SetMinimizedWithApplication(true);
        break;
    case SW_HIDE:
        FApplicationHidden = true;
        if (CurrentBackend().Tray().HostPresent())
            FTaskbarButton = false;
        break;
    case SW_SHOWNORMAL:
        FTaskbarButton = true;
        RestoreApplication();
        break;
    default:
        return;
    }
    if (FMainForm)
        FMainForm->SendInTaskbar();
}

void TScreen::TrayHostChanged()
{
    if (!FApplicationHidden)
        return;
    const bool host = CurrentBackend().Tray().HostPresent();
    FTaskbarButton = !host;
    // Where the desktop leads back to no minimised window, one hidden into
    // a tray that has gone would be lost: it comes back on the screen, as
    // it stays there when there is no tray to hide into.
    if (!host && !CurrentBackend().HasCapability(Capability::MinimizedWindowsReachable)) {
        for (TForm* f : FForms)
            f->SetMinimizedWithApplication(false);
        BringModalFormsForward();
    }
    if (FMainForm)
        FMainForm->SendInTaskbar();
}

void TScreen::RestoreApplication()
{
    FApplicationHidden = false;
    for (TForm* f : FForms)
        f->SetMinimizedWithApplication(false);
    BringModalFormsForward();
}

void TScreen::BringModalFormsForward()
{
    // Raised from the front of the list to the back, so the last modal form ends on top.
    for (TForm* f : FModalForms)
        if (f->Showing())
            f->PeerAs<FormPeer>()->BringToFront();
    // The last modal form is tried when the active or main form fails to come to the foreground.
    if (TForm* target = FActiveForm ? FActiveForm : FMainForm)
        if (!target->Foreground() && !FModalForms.empty())
            FModalForms.back()->Foreground();
}

TForm* TScreen::TopForm() const
{
    TForm* top = ModalForm();
    if (!top)
        top = FActiveForm;
    // A modal form that is not showing gives null; the active form is not tried in its place.
    return top && top->Showing() ? top : nullptr;
}

void TScreen::NoActiveWindow(bool toAnotherProgram)
{
    // Whatever the layer last heard of its own forms' activation: the
    // window system's word that one lost it may still be on its way.
    TForm* top = TopForm();
    if (!top || !top->StaysOnTop())
        return;
    if (toAnotherProgram) {
        if (FSystemActive && FSystemActive != top && FSystemActive->Showing())
            return;
        if (std::ranges::none_of(FForms, [](const TForm* f) { return f->StaysOnTop() && f->FillsScreen(); }))
            return;
    }
    top->Foreground();
}

TForm* TScreen::ModalForm() const
{
    return FModalForms.empty() || FModalForms.back()->DisabledBySystem() ? nullptr : FModalForms.back();
}

void TScreen::ForegroundApplication()
{
    if (FActiveForm)
        MessageLoop::Current().Send(FActiveForm->Handle(), CM_FOREGROUND, 0, 0);
}

std::vector<TForm*> DisableTaskWindows(NestedLoop& loop, TForm* except)
{
    std::vector<TForm*> disabled;
    for (int i = 0; i < Screen->FormCount(); ++i) {
        TForm* f = Screen->Forms(i);
        // Forms that an outer loop has disabled are left off the list. If a modal form disabled A
        // and then opens a message box, closing the box leaves A disabled.
        if (f != except && f->GetVisible() && f->GetEnabled() && !f->DisabledBySystem()) {
            f->SetSystemDisabled(true);
            disabled.push_back(f);
        }
    }
    loop.AtEnd([disabled] {
        // Only forms that still exist: one may have gone while the loop ran.
        for (TForm* f : disabled)
            for (int i = 0; i < Screen->FormCount(); ++i)
                if (Screen->Forms(i) == f)
                    f->SetSystemDisabled(false);
    });
    return disabled;
}

bool AnyStaysOnTop(const std::vector<TForm*>& forms)
{
    return std::ranges::any_of(forms, [](const TForm* f) { return f->StaysOnTop(); });
}

}  // namespace vcl
