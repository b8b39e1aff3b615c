/*
 * Carries a top-level form from its embedded description through showing, focus and modal running
 * to destruction. The style setters store their value first and pass it on only if a native peer
 * exists, so they also work while a description is being read; InitPeer sends the stored state
 * once there is a window. Forms share the lists and the active, main and modal pointers kept in
 * Screen, which the destructor must clear of the form. Messages from the window system enter
 * through WndProc, and a form disabled at the system level hands activation on through Foreground.
 */
#include "platform/Forms.h"

#include "platform/EmbeddedFiles.h"
#include "platform/FormReader.h"
#include "platform/Messages.h"

#include <algorithm>
#include <utility>

namespace vcl {

namespace {

// The frame a bordered window adds around its client area.
constexpr int FrameSide = 3;
// With a border, an outer size of 300 by 200 leaves a client area of 294 by 171: 2 * 3 off the
// width, 2 * 3 + 23 off the height.
constexpr int CaptionBar = 23;

}  // namespace

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner)
{
    FVisible = false;
    Screen->FForms.push_back(this);
}

TForm::~TForm()
{
    // Hiding comes first, while the window and the child components still exist.
    SetVisible(false);
    DestroyComponents();
    std::erase(Screen->FForms, this);
    std::erase(Screen->FModalForms, this);
    // No form may keep a pointer to this one. SetOpenedOver also updates the native owner; should
    // DialogOwner fall back on this form as the main form, SendOwner finds it hidden by now and
    // passes null.
    for (TForm* f : Screen->FForms)
        if (f->FOpenedOver == this)
            f->SetOpenedOver(nullptr);
    if (Screen->FActiveForm == this)
        Screen->FActiveForm = nullptr;
    if (Screen->FSystemActive == this)
        Screen->FSystemActive = nullptr;
    if (Screen->FMainForm == this)
        Screen->FMainForm = nullptr;
}

void TForm::InitForm(const ClassInfo& cls)
{
    const std::string fileName = cls.Name + ".form";
    const std::string* text = FindEmbeddedFile(fileName);
    if (!text)
        throw EReadError(AnsiString("no form description " + fileName));
    // The description is read before CreateHandle, so the window starts from the values it sets,
    // and OnCreate comes last, when both components and window are there for the handler.
    BuildForm(fileName, ParseFormText(fileName, *text), *this);
    CreateHandle();
    if (OnCreate)
        MessageLoop::Current().Guard([this] { OnCreate(this); });
}

int TForm::FrameWidth() const { return FBorderStyle == bsNone ? 0 : 2 * FrameSide; }
int TForm::FrameHeight() const { return FBorderStyle == bsNone ? 0 : 2 * FrameSide + CaptionBar; }

// Mixes two measures: the position is that of the outer bounds, the size that of the client area,
// because FBounds includes the frame and the peer is given the size without it.
TRect TForm::NativeBounds() const
{
    return {FBounds.Left, FBounds.Top, GetClientWidth(), GetClientHeight()};
}

FormStyle TForm::NativeStyle() const
{
    FormStyle s;
    s.Border = FBorderStyle != bsNone;
    s.Sizeable = FBorderStyle == bsSizeable || FBorderStyle == bsSizeToolWin;
    s.Dialog = FBorderStyle == bsDialog;
    s.SystemMenu = FBorderIcons & biSystemMenu;
    // The border style can overrule the icons. With the default icons a bsDialog form gets the
    // system menu alone, and a bsSingle form gets a minimise button but no maximise button, as it
    // is not sizeable.
    s.MinimizeButton = (FBorderIcons & biMinimize) && FBorderStyle != bsDialog;
    s.MaximizeButton = (FBorderIcons & biMaximize) && s.Sizeable;
    s.Maximized = FWindowState == wsMaximized;
    s.CenterOnScreen = FPosition == poScreenCenter;
    s.StayOnTop = StaysOnTop();
    return s;
}

void TForm::SendStyle()
{
    if (auto* peer = PeerAs<FormPeer>()) {
        peer->SetStyle(NativeStyle());
        peer->SetBounds(NativeBounds());
    }
}

void TForm::SetBorderStyle(TBorderStyle v)
{
    // The client area keeps its size; the frame around it changes.
    const int cw = GetClientWidth(), ch = GetClientHeight();
    // The client size has to be read before this assignment, since it is computed from the current
    // style's frame. A bsNone form of 100 by 100 that becomes bsSingle grows to 106 by 129.
    FBorderStyle = v;
    FBounds.Width = cw + FrameWidth();
    FBounds.Height = ch + FrameHeight();
    SendStyle();
}

void TForm::SetBorderIcons(int v)
{
    FBorderIcons = v;
    SendStyle();
}

void TForm::SetPosition(TPosition v)
{
    FPosition = v;
    SendStyle();
}

void TForm::SetWindowState(TWindowState v)
{
    FWindowState = v;
    SendStyle();
}

void TForm::SetFormStyle(TFormStyle v)
{
    FFormStyle = v;
    SendStyle();
}

void TForm::SetAboveStayOnTop(bool above)
{
    if (above == FAboveStayOnTop)
        return;
    FAboveStayOnTop = above;
    SendStyle();
}

void TForm::SetOpenedOver(TForm* form)
{
    FOpenedOver = form;
    SendOwner();
}

TForm* TForm::DialogOwner() const
{
    TForm* owner = FOpenedOver ? FOpenedOver : Screen->MainForm();
    // The main form, when nothing else was opened over, would come out as its own owner; it gets
    // null, as does every form that is not a dialog.
    return owner == this || FBorderStyle != bsDialog ? nullptr : owner;
}

// A dialog belongs to the window it was opened over, as a window manager
// keeps a transient window above its own; but only while that one is on
// the screen, or coming onto it (`coming`): a window manager may bring a
// dialog's owner onto the screen with the dialog.
void TForm::SendOwner(const TForm* coming)
{
    TForm* owner = DialogOwner();
    if (owner && !owner->Showing() && owner != coming)
        owner = nullptr;
    if (auto* peer = PeerAs<FormPeer>())
        peer->SetOwner(owner && owner->HandleAllocated() ? owner->PeerAs<FormPeer>() : nullptr);
}

// SetVisible calls this before the form counts as visible, so the form passes itself as `coming`;
// otherwise SendOwner would see an owner not showing and detach the dialogs.
void TForm::ComingOnScreen()
{
    for (TForm* f : Screen->FForms)
        if (f != this && f->DialogOwner() == this)
            f->SendOwner(this);
}

void TForm::SetActiveControl(TWinControl* control)
{
    FActiveControl = control;
}

void TForm::Notification(TComponent* component, TOperation operation)
{
    // FActiveControl does not own the control, so it is dropped here before FocusActiveControl
    // could follow it to a removed component.
    if (operation == TOperation::opRemove && component == FActiveControl)
        FActiveControl = nullptr;
}

std::unique_ptr<WindowPeer> TForm::CreatePeer(Backend& backend, WindowPeer*, HWND handle, const std::string& name)
{
    return backend.CreateForm(handle, name);
}

void TForm::InitPeer()
{
    auto* peer = PeerAs<FormPeer>();
    peer->SetStyle(NativeStyle());
    SendInTaskbar();
    if (!Icon.Empty())
        peer->SetIcon(Icon.Data());
    TWinControl::InitPeer();
}

void TForm::SendCaption() { PeerAs<FormPeer>()->SetCaption(GetCaption()); }

void TForm::SendColor() { PeerAs<FormPeer>()->SetColor(ColorToRGB(GetColor())); }

void TForm::TabOrderChanged()
{
    if (auto* peer = PeerAs<FormPeer>()) {
        const std::vector<WindowPeer*> order = TabOrderPeers();
        if (order.size() > 1)
            peer->SetTabOrder(order);
    }
}

void TForm::SetVisible(bool v)
{
    if (v == FVisible)
        return;
    if (v && !HandleAllocated())
        CreateHandle();
    // Shown or hidden, the form is no longer minimised (a peer shows a
    // window normal).
    FMinimizedWithApplication = false;
    if (v) {
        // Ownership is settled before the window appears: first the form this one belongs to, then
        // the dialogs that belong to this one.
        SendOwner();
        ComingOnScreen();
    }
    TControl::SetVisible(v);
    if (v) {
        // Recorded here without waiting for the window system, whose own report only sets
        // FSystemActive. Activation follows the base call because the window must be shown first.
        Screen->FActiveForm = this;
        ActivatePeer();
        FocusActiveControl();
        if (FFormStyle == fsStayOnTop)
            AskForAttention();
    } else if (Screen->FActiveForm == this) {
        Screen->FActiveForm = nullptr;
    }
}

void TForm::Show() { Visible = true; }

// Needs an existing peer, which SetVisible has ensured. The alert's message is set before
// attention is requested, so it is in place when the request goes out.
void TForm::AskForAttention()
{
    auto* peer = PeerAs<FormPeer>();
    if (WindowPeer* message = MessagePeer())
        peer->SetAlertMessage(*message);
    peer->RequestAttention();
}

HWND TForm::Handle()
{
    if (!HandleAllocated())
        CreateHandle();
    return TWinControl::Handle();
}

void TForm::FocusActiveControl()
{
    if (FActiveControl && FActiveControl->CanFocus())
        FActiveControl->SetFocus();
}

void TForm::SetFocus()
{
    if (!GetEnabled())
        throw EInvalidOperation(AnsiString("Cannot focus a disabled or invisible window"));
    if (!GetVisible())
        return;
    // Tested before the FActiveForm shortcut below, so a disabled form passes the focus on even
    // while it is still recorded as the active one.
    if (DisabledBySystem()) {
        Foreground();
        return;
    }
    if (Screen->FActiveForm == this)
        return;
    Screen->FActiveForm = this;
    // A form minimised with the application stays where it is: focusing
    // it neither shows nor raises it.
    if (Peer() && !FMinimizedWithApplication)
        ActivatePeer();
    FocusActiveControl();
}

bool TForm::Foreground()
{
    // The call on the modal form goes through the same test. It ends there because ModalForm gives
    // the innermost one, or null while a message box disables that form too, and then nothing is
    // activated.
    if (DisabledBySystem()) {
        TForm* modal = Screen->ModalForm();
        return modal && modal->Foreground();
    }
    if (!Showing())
        return false;
    Screen->FActiveForm = this;
    ActivatePeer();
    return true;
}

void TForm::ActivatePeer() { Peer()->SetFocus(); }

void TForm::Activated(bool active)
{
    if (!active) {
        // Clears the record only if it still names this form: when another form's activation was
        // reported first, this late deactivation must not wipe it out.
        if (Screen->FSystemActive == this)
            Screen->FSystemActive = nullptr;
        return;
    }
    Screen->FSystemActive = this;
    // The window manager activated a form behind a modal one: it hands
    // the keyboard on at once, even when the form's own activation was
    // asked before the modal form opened (a compositor may grant it after
    // the modal form's).
    if (DisabledBySystem())
        Foreground();
}

void TForm::MinimizedBySystem(bool minimized)
{
    // Minimising any form minimises the application; restoring one
    // restores it. (A hidden form's news is old.)
    if (!GetVisible() || minimized == FMinimizedWithApplication)
        return;
    if (minimized)
        Screen->ShowApplicationWindow(SW_MINIMIZE);
    else
        Screen->RestoreApplication();
}

void TForm::SetMinimizedWithApplication(bool minimized)
{
    if (minimized == FMinimizedWithApplication)
        return;
    // Set before the peer is told, so when the window system reports this same change back,
    // MinimizedBySystem finds the states equal and ignores it. It also makes Showing true again
    // for ComingOnScreen on a restore.
    FMinimizedWithApplication = minimized;
    if (!minimized && GetVisible())
        ComingOnScreen();
    if (auto* peer = PeerAs<FormPeer>())
        peer->SetMinimized(minimized);
}

void TForm::SendInTaskbar()
{
    if (auto* peer = PeerAs<FormPeer>())
        peer->SetInTaskbar(this == Screen->MainForm() && Screen->TaskbarButton());
}

int TForm::ShowModal()
{
    if (GetVisible() || !GetEnabled() || InModalLoop())
        throw EInvalidOperation(AnsiString("Cannot make a visible window modal"));
    // A result left from an earlier run would end the new loop at once.
    FModalResult = mrNone;
    if (!HandleAllocated())
        CreateHandle();
    // Undone in the reverse order: the form hidden, the others enabled,
    // and then the form it was opened over has the keyboard again.
    NestedLoop loop(&FModalLoop);
    loop.AtEnd([this, &loop] {
        if (!loop.HostGone() && FOpenedOver)
            FOpenedOver->Foreground();
    });
    // TopForm must be asked before this form joins FModalForms and before Show makes it the active
    // form, or it would name this form itself.
    SetOpenedOver(Screen->TopForm());
    SetAboveStayOnTop(AnyStaysOnTop(DisableTaskWindows(loop, this)));
    Screen->FModalForms.push_back(this);
    // Registered last and so run first. If the form was destroyed inside the loop, its members are
    // gone and its destructor has already taken it off the list, so the step must not touch it.
    loop.AtEnd([this, &loop] {
        if (loop.HostGone())
            return;
        std::erase(Screen->FModalForms, this);
        Hide();
        SetAboveStayOnTop(false);
    });
    Show();
    FModalShownAt = CurrentBackend().Events().MonotonicMs();
    loop.RunUntil([this] { return FModalResult != mrNone; });
    // Checked before FModalResult is read, because that member no longer exists once the form is
    // destroyed.
    if (loop.HostGone())
        return mrCancel;
    if (FModalResult == mrNone)  // the application is terminating
        FModalResult = mrCancel;
    return FModalResult;
}

// For a modal form shown at 5000 ms, a key that went down at 5400 is refused and one at 6000 is
// accepted. Outside a modal loop every key counts.
bool TForm::TakesKeyPressedAt(std::int64_t keyDownMs) const
{
    return !InModalLoop() || keyDownMs >= FModalShownAt + KeyboardDelayMs;
}

bool TForm::CloseQuery()
{
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

void TForm::Close()
{
    if (!CloseQuery())
        return;
    // Comes before the main form test, so a main form run modally ends its loop without quitting
    // the application. Nothing is hidden here: the result stops RunUntil, and the step ShowModal
    // registered hides the form.
    if (InModalLoop()) {
        FModalResult = mrCancel;
        return;
    }
    if (this == Screen->MainForm()) {
        MessageLoop::Current().PostQuit();
        return;
    }
    Hide();
}

void TForm::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_CLOSE:
        Close();
        break;
    case CM_FOREGROUND:
        message.Result = Foreground();
        break;
    case WM_ACTIVATE:
        Activated(message.WParam != WA_INACTIVE);
        break;
    case CN_SYSCOLORCHANGE:
        SystemColorsChanged();
        break;
    case WM_SYSCOMMAND:
        if (message.WParam == SC_MINIMIZE || message.WParam == SC_RESTORE)
            MinimizedBySystem(message.WParam == SC_MINIMIZE);
        break;
    default:
        TWinControl::WndProc(message);
    }
}

bool TForm::AdoptChild(TComponent* child)
{
    // Components that are not controls simply belong to the form.
    return dynamic_cast<TControl*>(child) ? TWinControl::AdoptChild(child) : true;
}

// Maps the names used in descriptions to setters, built once on the first call. ClientWidth and
// BorderStyle may come in either order: a width of 300 is stored as 306 under the default border,
// and a later bsNone brings it to 300, keeping the client area.
const ClassInfo& TForm::StaticClassInfo()
{
    static const ClassInfo info =
        ClassBuilder<TForm>("TForm", TWinControl::StaticClassInfo())
            .Prop("ClientWidth", [](TForm& f, const PropValue& v) { f.ClientWidth = v.AsInt(); })
            .Prop("ClientHeight", [](TForm& f, const PropValue& v) { f.ClientHeight = v.AsInt(); })
            .Prop("BorderStyle",
                  [](TForm& f, const PropValue& v) {
                      f.SetBorderStyle(v.AsEnum<TBorderStyle>({{"bsNone", bsNone},
                                                               {"bsSingle", bsSingle},
                                                               {"bsSizeable", bsSizeable},
                                                               {"bsDialog", bsDialog},
                                                               {"bsToolWindow", bsToolWindow},
                                                               {"bsSizeToolWin", bsSizeToolWin}}));
                  })
            .Prop("BorderIcons",
                  [](TForm& f, const PropValue& v) {
                      f.SetBorderIcons(v.AsFlags({{"biSystemMenu", biSystemMenu},
                                                  {"biMinimize", biMinimize},
                                                  {"biMaximize", biMaximize},
                                                  {"biHelp", biHelp}}));
                  })
            .Prop("Position",
                  [](TForm& f, const PropValue& v) {
                      f.SetPosition(v.AsEnum<TPosition>({{"poDesigned", poDesigned},
                                                         {"poDefault", poDefault},
                                                         {"poDefaultPosOnly", poDefaultPosOnly},
                                                         {"poDefaultSizeOnly", poDefaultSizeOnly},
                                                         {"poScreenCenter", poScreenCenter}}));
                  })
            .Prop("FormStyle",
                  [](TForm& f, const PropValue& v) {
                      f.SetFormStyle(v.AsEnum<TFormStyle>({{"fsNormal", fsNormal},
                                                           {"fsMDIChild", fsMDIChild},
                                                           {"fsMDIForm", fsMDIForm},
                                                           {"fsStayOnTop", fsStayOnTop}}));
                  })
            .Prop("WindowState",
                  [](TForm& f, const PropValue& v) {
                      f.SetWindowState(v.AsEnum<TWindowState>(
                          {{"wsNormal", wsNormal}, {"wsMinimized", wsMinimized}, {"wsMaximized", wsMaximized}}));
                  })
            .Reference("ActiveControl",
                       [](TForm& f, TComponent* c) {
                           auto* wc = dynamic_cast<TWinControl*>(c);
                           // A null component fails the cast as well and is reported the same way.
                           if (!wc)
                               throw PropValue::ValueError{"not a control that takes the focus"};
                           f.SetActiveControl(wc);
                       })
            .Prop("Icon.Data", [](TForm& f, const PropValue& v) { f.Icon.SetData(v.AsIcon()); })
            .Prop("Scaled", [](TForm& f, const PropValue& v) { f.Scaled = v.AsBool(); })
            .Prop("PixelsPerInch", [](TForm& f, const PropValue& v) { f.PixelsPerInch = v.AsInt(); })
            .Prop("TextHeight", [](TForm& f, const PropValue& v) { f.TextHeight = v.AsInt(); })
            .Event("OnCreate", [](TForm& f, TNotifyEvent e) { f.OnCreate = std::move(e); })
            .EventOf<TCloseQueryEvent>("OnCloseQuery", [](TForm& f, TCloseQueryEvent e) { f.OnCloseQuery = std::move(e); })
            .Build();
    return info;
}

}  // namespace vcl
