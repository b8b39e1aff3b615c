/*
 * Ties the application window, the main loop and the message box to the screen object and the
 * current backend. Messages for the application window arrive in WndProc, which passes them to
 * Screen or to one of two throttles, whose timers come back through the same window. Run and
 * MessageBox each handle messages until their own condition holds, so a box opened from a handler
 * runs inside the outer loop. PlatformSession sets up the globals this relies on and takes them
 * down in reverse.
 */
#include "platform/Application.h"

#include "platform/NestedLoop.h"

namespace vcl {

TApplication* Application = nullptr;

TApplication::TApplication(TComponent* AOwner)
    : TComponent(AOwner), FHandle(AllocateHWnd([this](TMessage& message) { WndProc(message); })),
      FActivation(FHandle, 1, ActivationInterval,
                  [this] {
                      if (OnActivateRequest)
                          OnActivateRequest(this);
                  }),
      FKeyboardBack(FHandle, 2, ActivationInterval,
                    [this] { Screen->NoActiveWindow(FKeyboardWithAnotherProgram); })
{
    CurrentBackend().Desktop().SetApplicationWindow(FHandle);
}

TApplication::~TApplication()
{
    // Input for the application window is dropped from here on, so none is addressed to the handle
    // while the forms go and it is freed.
    CurrentBackend().Desktop().SetApplicationWindow(0);
    // The forms go while the loop they use is still there.
    DestroyComponents();
    DeallocateHWnd(FHandle);
}

void TApplication::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case CM_SHOWWINDOW:
        message.Result = Screen->TaskbarButton();
        Screen->ShowApplicationWindow(static_cast<int>(message.WParam));
        break;
    case CM_FOREGROUND:
        Screen->ForegroundApplication();
        message.Result = 1;
        break;
    case CN_ACTIVATEREQUEST:
        FActivation.Ask();
        break;
    case WM_TIMER:
        // The two throttles share the window's timer messages: the first says whether the id was
        // its own (1), otherwise the second (2) gets it.
        if (!FActivation.Timer(message.WParam))
            FKeyboardBack.Timer(message.WParam);
        break;
    case CN_TRAYHOSTCHANGED:
        Screen->TrayHostChanged();
        break;
    case CN_NOACTIVEWINDOW:
        // Stored before Ask, which may fire at once and read it; a later word overwrites it while
        // a firing is pending.
        FKeyboardWithAnotherProgram = message.WParam == KeyboardWithAnotherProgram;
        FKeyboardBack.Ask();
        break;
    default:
        break;
    }
}

void TApplication::SetTitle(AnsiString title)
{
    FTitle = std::move(title);
    CurrentBackend().Desktop().SetApplicationTitle(FTitle);
}

void TApplication::Run()
{
    if (Terminated())
        return;
    if (TForm* main = MainForm())
        main->Show();
    while (!Terminated())
        HandleMessage();
}

void TApplication::MessageBox(const AnsiString& text, const AnsiString& caption, BeepKind icon)
{
    // Undone in the reverse order: the box closed, the forms enabled, and
    // the form that was active before has the keyboard again, if it is
    // still there.
    NestedLoop loop;
    TForm* active = Screen->ActiveForm();
    // The saved pointer is only compared until it is found among the living forms, since the form
    // may be destroyed while the box is open.
    loop.AtEnd([active] {
        for (int i = 0; i < Screen->FormCount(); ++i)
            if (Screen->Forms(i) == active)
                active->Foreground();
    });
    // The box stands above every window it disables, over the one it is
    // opened over.
    TForm* over = Screen->TopForm();
    const std::vector<TForm*> disabled = DisableTaskWindows(loop, nullptr);
    bool answered = false;
    const HWND box = loop.Receive([&answered](TMessage& message) {
        if (message.Msg == CN_DISMISSED)
            answered = true;
    });
    // Declared after the loop, so it is destroyed first: the box closes before the loop's undo
    // steps run.
    const std::unique_ptr<MessageBoxPeer> peer =
        CurrentBackend().ShowMessageBox(box, text, caption.IsEmpty() ? FTitle : caption, icon,
                                        over ? over->PeerAs<FormPeer>() : nullptr, AnyStaysOnTop(disabled));
    CurrentBackend().Desktop().Beep(icon);
    loop.RunUntil([&answered] { return answered; });
}

void TApplication::ShowException(const Exception& e) { MessageBox(e.Message() + ".", FTitle, BeepKind::Error); }

PlatformSession::PlatformSession(Backend& backend) : FLoop(std::make_unique<MessageLoop>(backend.Events()))
{
    SetCurrentBackend(&backend);
    MessageLoop::SetCurrent(FLoop.get());
    Screen = new TScreen(nullptr);
    // Needs the backend, loop and Screen already set: its constructor uses the backend, and its
    // handlers use Screen.
    Application = new TApplication(nullptr);
    FLoop->OnException = [](const Exception& e) { Application->ShowException(e); };
}

PlatformSession::~PlatformSession()
{
    // Screen and the loop outlive the forms destroyed here; FLoop itself goes after this body.
    delete Application;
    Application = nullptr;
    delete Screen;
    Screen = nullptr;
    MessageLoop::SetCurrent(nullptr);
    SetCurrentBackend(nullptr);
}

}  // namespace vcl
