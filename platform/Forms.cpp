#include "platform/Forms.h"

#include "platform/Application.h"
#include "platform/FormReader.h"

#include <algorithm>

namespace vcl {

TScreen* Screen = nullptr;

namespace {

// The frame a bordered window adds around its client area.
constexpr int FrameSide = 3;
constexpr int CaptionBar = 23;

}  // namespace

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner)
{
    FVisible = false;
    Screen->FForms.push_back(this);
}

TForm::~TForm()
{
    if (FModalLoopDestroyed)
        *FModalLoopDestroyed = true;
    SetVisible(false);
    DestroyComponents();
    auto& forms = Screen->FForms;
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
    if (Screen->FActiveForm == this)
        Screen->FActiveForm = nullptr;
}

void TForm::InitForm(const ClassInfo& cls)
{
    const std::string fileName = cls.Name + ".form";
    const std::string* text = FindEmbeddedFile(fileName);
    if (!text)
        throw EReadError(AnsiString("no form description " + fileName));
    BuildForm(fileName, ParseFormText(fileName, *text), *this);
    CreateHandle();
    if (OnCreate)
        Application->Guard([this] { OnCreate(this); });
}

int TForm::FrameWidth() const { return FBorderStyle == bsNone ? 0 : 2 * FrameSide; }
int TForm::FrameHeight() const { return FBorderStyle == bsNone ? 0 : 2 * FrameSide + CaptionBar; }

TRect TForm::NativeBounds() const
{
    return {FBounds.Left, FBounds.Top, GetClientWidth(), GetClientHeight()};
}

FormStyle TForm::NativeStyle() const
{
    FormStyle s;
    s.Border = FBorderStyle != bsNone;
    s.Sizeable = FBorderStyle == bsSizeable || FBorderStyle == bsSizeToolWin;
    s.SystemMenu = FBorderIcons & biSystemMenu;
    s.MinimizeButton = (FBorderIcons & biMinimize) && FBorderStyle != bsDialog;
    s.MaximizeButton = (FBorderIcons & biMaximize) && s.Sizeable;
    s.Maximized = FWindowState == wsMaximized;
    s.CenterOnScreen = FPosition == poScreenCenter;
    return s;
}

void TForm::SendStyle()
{
    Native([&](Backend& b, WindowId id) {
        b.SetFormStyle(id, NativeStyle());
        b.SetBounds(id, NativeBounds());
    });
}

void TForm::SetBorderStyle(TBorderStyle v)
{
    // The client area keeps its size; the frame around it changes.
    const int cw = GetClientWidth(), ch = GetClientHeight();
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

void TForm::SetActiveControl(TWinControl* control)
{
    FActiveControl = control;
}

void TForm::Notification(TComponent* component, TOperation operation)
{
    if (operation == TOperation::opRemove && component == FActiveControl)
        FActiveControl = nullptr;
}

void TForm::InitNative(Backend& b)
{
    b.SetFormStyle(Handle(), NativeStyle());
    if (!Icon.Data().empty())
        b.SetIcon(Handle(), Icon.Data());
    TWinControl::InitNative(b);
}

void TForm::SetVisible(bool v)
{
    if (v == FVisible)
        return;
    if (v && !HandleAllocated())
        CreateHandle();
    TControl::SetVisible(v);
    if (v) {
        Screen->FActiveForm = this;
        Native([](Backend& b, WindowId id) { b.SetFocus(id); });
        FocusActiveControl();
    } else if (Screen->FActiveForm == this) {
        Screen->FActiveForm = nullptr;
    }
}

void TForm::Show() { Visible = true; }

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
    if (Screen->FActiveForm == this)
        return;
    Screen->FActiveForm = this;
    Native([](Backend& b, WindowId id) { b.SetFocus(id); });
    FocusActiveControl();
}

void TForm::SetSystemDisabled(bool disabled)
{
    FSystemDisabled = disabled;
    Native([&](Backend& b, WindowId id) { b.SetEnabled(id, !disabled && GetEnabled()); });
}

int TForm::ShowModal()
{
    if (GetVisible() || !GetEnabled() || InModalLoop())
        throw EInvalidOperation(AnsiString("Cannot make a visible window modal"));
    bool destroyed = false;
    FModalLoopDestroyed = &destroyed;
    FModalResult = mrNone;
    const std::vector<TForm*> disabled = Application->DisableTaskWindows(this);
    struct Restore {
        TForm* Form;
        bool& Destroyed;
        const std::vector<TForm*>& Disabled;
        ~Restore()
        {
            if (!Destroyed) {
                Form->FModalLoopDestroyed = nullptr;
                Form->Hide();
            }
            Application->EnableTaskWindows(Disabled);
        }
    } restore{this, destroyed, disabled};

    Show();
    while (!destroyed && FModalResult == mrNone) {
        Application->HandleMessage();
        if (Application->Terminated() && !destroyed && FModalResult == mrNone)
            FModalResult = mrCancel;
    }
    return destroyed ? mrCancel : FModalResult;
}

void TForm::Close()
{
    if (InModalLoop()) {
        FModalResult = mrCancel;
        return;
    }
    if (this == Application->MainForm()) {
        Application->Terminate();
        return;
    }
    Hide();
}

void TForm::HandleInput(const BackendEvent& event)
{
    if (event.What == BackendEvent::Kind::Close)
        Close();
    else
        TWinControl::HandleInput(event);
}

bool TForm::AdoptChild(TComponent* child)
{
    // Components that are not controls simply belong to the form.
    return dynamic_cast<TControl*>(child) ? TWinControl::AdoptChild(child) : true;
}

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
            .Prop("WindowState",
                  [](TForm& f, const PropValue& v) {
                      f.SetWindowState(v.AsEnum<TWindowState>(
                          {{"wsNormal", wsNormal}, {"wsMinimized", wsMinimized}, {"wsMaximized", wsMaximized}}));
                  })
            .Reference("ActiveControl",
                       [](TForm& f, TComponent* c) {
                           auto* wc = dynamic_cast<TWinControl*>(c);
                           if (!wc)
                               throw PropValue::ValueError{"not a control that takes the focus"};
                           f.SetActiveControl(wc);
                       })
            .Prop("Icon.Data", [](TForm& f, const PropValue& v) { f.Icon.SetData(v.AsData()); })
            .Prop("Scaled", [](TForm& f, const PropValue& v) { f.Scaled = v.AsBool(); })
            .Prop("PixelsPerInch", [](TForm& f, const PropValue& v) { f.PixelsPerInch = v.AsInt(); })
            .Prop("TextHeight", [](TForm& f, const PropValue& v) { f.TextHeight = v.AsInt(); })
            .Event("OnCreate", [](TForm& f, TNotifyEvent e) { f.OnCreate = std::move(e); })
            .Build();
    return info;
}

}  // namespace vcl
