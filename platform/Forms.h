// Forms and the screen.
//
// A form is a top-level window built from its description: a form class
// calls InitForm() from its constructor (C++ builds a base before the
// derived members exist, so the base cannot read into them itself), which
// reads the embedded file <ClassName>.form into the object, makes the
// native window and runs OnCreate under the loop's guard.
//
// Showing a form modally is "until there is a result, handle one message":
// the loop nests on the call stack, and timers and other input keep being
// handled inside it. While it runs, the other showing forms are disabled
// at the system level only; their Enabled property stays as it is. A form
// that is destroyed while its modal loop runs ends that loop. Closing a
// form asks OnCloseQuery first; closing the main form posts the quit
// message.
//
// The screen also keeps the application window, which owns every form and
// carries the application's taskbar button (on the main form's window).
// Minimising it minimises every showing form and keeps the button; hiding
// it takes the button away and leaves the forms as they are; showing it
// normally brings both back. A form shown while it is minimised shows
// normally, as a new owned window does. While no tray host can show an
// icon, hiding keeps the button, so the user always has a way back: also
// when the host goes away while the application is hidden, until one comes
// again; and where the desktop leads to no minimised window either
// (Wayland), minimising leaves the forms on the screen. The window
// manager's own moves are the application's too: its minimise of any form
// minimises the application window, and its restore of one restores it.
//
// Stacking and the keyboard follow modality. A form whose FormStyle is
// fsStayOnTop stands above the forms that are not. A modal form stands
// above every form its loop disables, stay-on-top ones included: it joins
// the stay-on-top band when one of them is in it, a dialog (bsDialog)
// belongs to the window it was opened over (the innermost modal form, else
// the active form; else the main form) while that one is on the screen,
// and again as it comes back, so that it stays above it (a window manager
// may bring a dialog's owner onto the screen with the dialog), and it has
// the keyboard;
// when its loop ends, the form it was opened over is activated again. After
// a restore the modal forms come back above the others, outermost first,
// and the innermost has the keyboard. SetFocus, the foreground call and the
// window manager's activation of a form disabled by a modal loop go to the
// innermost modal form instead; none of them shows or raises a form that is
// hidden or minimised. The window system reports every activation,
// minimise and restore it sees, the layer's own included, and the layer
// decides: an activation of a form a modal loop disables hands the
// keyboard on, whoever asked for it and however late it comes.
//
// A form whose FormStyle is fsStayOnTop is one the user must see: each
// time it is shown it asks for the user's attention (a desktop may keep it
// back), and screen readers hear it as an alert, its message the first of
// its controls with a caption and no keyboard (its label).
#pragma once

#include "platform/Controls.h"
#include "platform/NestedLoop.h"

#include <functional>
#include <vector>

// <windows.h> makes a macro of GetClassInfo: see WinTypes.h.
#pragma push_macro("GetClassInfo")
#undef GetClassInfo

namespace vcl {

enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };

using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    int GetClientWidth() const { return FBounds.Width - FrameWidth(); }
    int GetClientHeight() const { return FBounds.Height - FrameHeight(); }
    void SetClientWidth(int v) { SetWidth(v + FrameWidth()); }
    void SetClientHeight(int v) { SetHeight(v + FrameHeight()); }
    TProp<int, TForm> ClientWidth{this, &TForm::GetClientWidth, &TForm::SetClientWidth};
    TProp<int, TForm> ClientHeight{this, &TForm::GetClientHeight, &TForm::SetClientHeight};

    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle v);
    int BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(int v);
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition v);
    TWindowState WindowState() const { return FWindowState; }
    void SetWindowState(TWindowState v);
    TFormStyle GetFormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle v);
    // Whether the form stands with the stay-on-top windows: by its style,
    // or as a modal form above one of them.
    bool StaysOnTop() const { return FFormStyle == fsStayOnTop || FAboveStayOnTop; }

    TWinControl* ActiveControl() const { return FActiveControl; }
    void SetActiveControl(TWinControl* control);

    TIcon Icon;
    bool Scaled = true;
    int PixelsPerInch = ScreenPixelsPerInch;
    int TextHeight = 0;
    TNotifyEvent OnCreate;
    // Asked before the form closes; setting CanClose false keeps it.
    TCloseQueryEvent OnCloseQuery;

    // The form's window handle; the window is made now if there is none.
    HWND Handle();

    void Show();
    void Hide() { Visible = false; }
    void SetVisible(bool v) override;
    // Runs the form in a nested loop until it has a modal result, which it
    // returns (mrCancel when the application terminates meanwhile).
    // Meanwhile it takes a button press by a key only from a key that went
    // down KeyboardDelayMs or more after it was shown: a window that opens
    // by itself and takes the keyboard is not answered by a key typed for
    // another one at that moment. The mouse answers at once.
    int ShowModal();
    static constexpr std::int64_t KeyboardDelayMs = 1000;
    bool TakesKeyPressedAt(std::int64_t keyDownMs) const override;
    int GetModalResult() const { return FModalResult; }
    void SetModalResult(int v) { FModalResult = v; }
    TProp<int, TForm> ModalResult{this, &TForm::GetModalResult, &TForm::SetModalResult};
    // Closes the form: a modal one gets mrCancel, the main form ends the
    // application, any other is hidden.
    void Close();
    // Activates the form and focuses its active control; nothing when it is
    // active already. A form that is not showing yet is left alone (showing
    // it activates it); a disabled one raises EInvalidOperation; one that a
    // modal loop disables hands the focus to the innermost modal form.
    void SetFocus() override;
    bool InModalLoop() const { return FModalLoop.InLoop(); }
    // Minimised with the application window: hidden from the screen while
    // Visible stays as it is.
    bool MinimizedWithApplication() const { return FMinimizedWithApplication; }
    // Visible, with a window, and not minimised: on the screen.
    bool Showing() const { return GetVisible() && HandleAllocated() && !FMinimizedWithApplication; }

    bool AdoptChild(TComponent* child) override;

    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }
    static const ClassInfo& StaticClassInfo();

protected:
    // Reads the description of `cls`, makes the window and runs OnCreate.
    void InitForm(const ClassInfo& cls);
    std::unique_ptr<WindowPeer> CreatePeer(Backend& backend, WindowPeer* parent, HWND handle,
                                           const std::string& name) override;
    TRect NativeBounds() const override;
    void InitPeer() override;
    void WndProc(TMessage& message) override;
    void SendCaption() override;
    void SendColor() override;
    void ChildFocused(TWinControl* control) override { SetActiveControl(control); }
    void TabOrderChanged() override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    int FrameWidth() const;
    int FrameHeight() const;
    void SendStyle();
    FormStyle NativeStyle() const;
    void FocusActiveControl();
    bool CloseQuery();
    friend class TScreen;
    friend class TApplication;  // a message box stands over a form's window
    void SetMinimizedWithApplication(bool minimized);
    void SendInTaskbar();
    void AskForAttention();
    // The foreground: the form is activated, or the innermost modal form
    // when a modal loop disables it; nothing for a form not on the screen.
    // Whether a form was activated.
    bool Foreground();
    // The window system is asked to activate the form.
    void ActivatePeer();
    // The window system says the form became the active window, or
    // stopped being it: news only when the layer did not ask for it and a
    // modal loop disables the form, whose activation goes on to the modal
    // form.
    void Activated(bool active);
    // The window system says the form was minimised or restored: news
    // when the layer did not ask for it, and then the application's.
    void MinimizedBySystem(bool minimized);
    void SetAboveStayOnTop(bool above);
    void SetOpenedOver(TForm* form);
    // A dialog's: the form it belongs to, or null.
    TForm* DialogOwner() const;
    void SendOwner(const TForm* coming = nullptr);
    // The dialogs that belong to the form follow it onto the screen.
    void ComingOnScreen();

    TBorderStyle FBorderStyle = bsSizeable;
    int FBorderIcons = biSystemMenu | biMinimize | biMaximize;
    TPosition FPosition = poDesigned;
    TWindowState FWindowState = wsNormal;
    TFormStyle FFormStyle = fsNormal;
    // A modal form's: whether it disables a stay-on-top form, and the form
    // it was opened over (null: none, or gone).
    bool FAboveStayOnTop = false;
    TForm* FOpenedOver = nullptr;
    TWinControl* FActiveControl = nullptr;
    int FModalResult = mrNone;
    bool FMinimizedWithApplication = false;
    LoopHost FModalLoop;
    std::int64_t FModalShownAt = 0;  // MonotonicMs
};

class TScreen : public TComponent {
public:
    explicit TScreen(TComponent* AOwner) : TComponent(AOwner) {}

    int Width() const { return CurrentBackend().Desktop().ScreenSize().Width; }
    int Height() const { return CurrentBackend().Desktop().ScreenSize().Height; }
    int PixelsPerInch() const { return ScreenPixelsPerInch; }

    int FormCount() const { return static_cast<int>(FForms.size()); }
    TForm* Forms(int i) const { return FForms.at(static_cast<size_t>(i)); }
    TForm* ActiveForm() const { return FActiveForm; }
    // The application's main form: closing it ends the application.
    TForm* MainForm() const { return FMainForm; }
    void SetMainForm(TForm* form);

    // The application window: an SW_ command, and its state.
    void ShowApplicationWindow(int command);
    bool TaskbarButton() const { return FTaskbarButton; }
    // A tray host came or went: a hidden application's button follows.
    void TrayHostChanged();
    // Makes the active form the foreground window, if it shows.
    void ForegroundApplication();
    // The form whose modal loop runs innermost, or null (also while a
    // message box disables it).
    TForm* ModalForm() const;
    // The form a new modal window is opened over: the innermost modal
    // form, else the active form, if it is on the screen; or null.
    TForm* TopForm() const;
    // The window system gave the keyboard to no window (a window manager
    // that falls back to none when the window that had it closes): a form
    // with the stay-on-top windows, above every other, takes it back when
    // it is the one the layer says has it.
    void NoActiveWindow();

private:
    friend class TForm;
    // After a restore: the modal forms above the others, outermost first,
    // and the keyboard to the active form or the innermost modal one.
    void BringModalFormsForward();
    void RestoreApplication();
    std::vector<TForm*> FForms;
    std::vector<TForm*> FModalForms;  // outermost first
    TForm* FActiveForm = nullptr;
    // The form the window system last said is its active window, or null.
    TForm* FSystemActive = nullptr;
    TForm* FMainForm = nullptr;
    bool FApplicationHidden = false;
    bool FTaskbarButton = true;
};

extern TScreen* Screen;

// Disables every showing form except `except` while `loop` runs; when it
// ends, those that still exist are enabled again. Returns the forms.
std::vector<TForm*> DisableTaskWindows(NestedLoop& loop, TForm* except);
// Whether one of `forms` stands with the stay-on-top windows.
bool AnyStaysOnTop(const std::vector<TForm*>& forms);

}  // namespace vcl

#pragma pop_macro("GetClassInfo")
