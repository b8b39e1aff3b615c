// The application object: the program's face of the message loop.
//
// TApplication creates the forms, runs the main loop and shows the error
// box; the loop itself, its timers and its guard are the MessageLoop's
// (Messages.h). Every loop -- Run, a modal show, the error box -- is
// "until done, handle one message", so they nest on the call stack.
//
// The error box is the message box with the exception's message plus
// ".", the application's title as caption and the stop icon; it has a loop
// of its own and disables the other windows while it is open. Every
// exception that a guard catches is shown there.
#pragma once

#include "platform/Classes.h"
#include "platform/Forms.h"
#include "platform/Messages.h"

#include <cstdint>
#include <memory>
#include <new>

// <windows.h> makes a macro of MessageBox: see WinTypes.h.
#pragma push_macro("MessageBox")
#undef MessageBox

namespace vcl {

class TApplication : public TComponent {
public:
    explicit TApplication(TComponent* AOwner);
    ~TApplication() override;

    void Initialize() {}
    // The application window, which owns every form and carries the
    // taskbar button: ShowWindow and SetForegroundWindow take it.
    HWND Handle() const { return FHandle; }
    AnsiString GetTitle() const { return FTitle; }
    void SetTitle(AnsiString title);
    TProp<AnsiString, TApplication> Title{this, &TApplication::GetTitle, &TApplication::SetTitle};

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
        if (!Screen->MainForm())
            Screen->SetMainForm(ref);
    }
    TForm* MainForm() const { return Screen->MainForm(); }

    // Shows the main form and handles messages until the quit message. A
    // quit that came while the main form was made (the session ended
    // behind the error box) ends it at once, with nothing shown.
    void Run();
    void HandleMessage() { MessageLoop::Current().HandleOne(); }
    // Posts the quit message.
    void Terminate() { MessageLoop::Current().PostQuit(); }
    bool Terminated() const { return MessageLoop::Current().Terminated(); }

    // Fired when the program has been started again in the same list
    // folder (CN_ACTIVATEREQUEST to the application window): that start
    // has ended, and this copy is to show itself. A burst of starts is one
    // activation: the first fires at once, and those that come within
    // ActivationInterval of the last firing make one more at its end, so
    // the window manager is asked at most a few times a second however
    // many starts come, and nothing is kept for each. The window system's
    // word that the keyboard went to no window of the program
    // (CN_NOACTIVEWINDOW, answered by TScreen::NoActiveWindow) is bounded
    // so too: another program that insists on the keyboard makes no storm
    // of requests, and a word that comes sooner is heeded at the
    // interval's end, as the last one says.
    TNotifyEvent OnActivateRequest;
    static constexpr UINT ActivationInterval = 250;  // ms

    void ShowException(const Exception& e);
    // A message box in a loop of its own; returns when it is answered. It
    // sounds its icon's beep as it opens; an empty caption is the title.
    void MessageBox(const AnsiString& text, const AnsiString& caption, BeepKind icon);

private:
    void WndProc(TMessage& message);
    AnsiString FTitle;
    HWND FHandle = 0;
    Throttle FActivation;
    Throttle FKeyboardBack;
    bool FKeyboardWithAnotherProgram = false;  // the last word on the keyboard
};

extern TApplication* Application;

// Sets up the layer on a backend: the message loop, the screen and the
// application object. Its end is the program's exit processing: the
// application object is destroyed with every component it owns.
class PlatformSession {
public:
    explicit PlatformSession(Backend& backend);
    PlatformSession(const PlatformSession&) = delete;
    PlatformSession& operator=(const PlatformSession&) = delete;
    ~PlatformSession();

private:
    std::unique_ptr<MessageLoop> FLoop;
};

}  // namespace vcl

#pragma pop_macro("MessageBox")
