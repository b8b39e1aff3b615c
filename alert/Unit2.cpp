#include "alert/Unit2.h"

#include "main/Unit1.h"

TForm2* Form2 = nullptr;

TForm2::TForm2(TComponent* Owner) : TForm(Owner) { InitForm(StaticClassInfo()); }

void TForm2::FormCreate(TObject*)
{
    // Text size by screen width: 10, 20 or 40 points.
    if (GetSystemMetrics(SM_CXSCREEN) < 640)
        Label1->Font->SetSize(10);
    else if (GetSystemMetrics(SM_CXSCREEN) < 1024)
        Label1->Font->SetSize(20);
    else
        Label1->Font->SetSize(40);
    Width = GetSystemMetrics(SM_CXSCREEN);
    Height = GetSystemMetrics(SM_CYSCREEN);
    Label1->Left = GetSystemMetrics(SM_CXSCREEN) / 2 - Label1->Width / 2;
    Label1->Top = GetSystemMetrics(SM_CYSCREEN) / 2 - Label1->Height;
    Button1->Left = GetSystemMetrics(SM_CXSCREEN) / 2 - Button1->Width / 2;
    Button1->Top = GetSystemMetrics(SM_CYSCREEN) / 2 + GetSystemMetrics(SM_CYSCREEN) / 4;
    Label1->Caption = SJ("もうすぐ") + Vehicle + SJ("が出るよ");
    MessageBeep(MB_ICONQUESTION);
    Timer1->Enabled = true;
    AlertOpeningTrayStep();
}

void TForm2::Timer1Timer(TObject*)
{
    if (Color == clWhite)
        Color = clBlack;
    else
        Color = clWhite;
}

void TForm2::Button1Click(TObject*)
{
    Acknowledged = true;
    Form1->HideToTray();
    Close();
}

// Closing the alert any other way (the window manager's close) is an
// acknowledgement too, so every way out of the alert ends in the tray.
void TForm2::FormCloseQuery(TObject*, bool&)
{
    if (Acknowledged)
        return;
    Acknowledged = true;
    Form1->HideToTray();
}

// The main window back behind the alert, without a taskbar button; the
// icon stays in the tray.
void TForm2::AlertOpeningTrayStep()
{
    Form1->WinTaskbar1->ShowIcon = true;
    ShowWindow(Application->Handle(), SW_SHOWNORMAL);
    ShowWindow(Application->Handle(), SW_HIDE);
    SetForegroundWindow(Application->Handle());
}

const ClassInfo& TForm2::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TForm2>("TForm2", TForm::StaticClassInfo())
                                      .Field("Button1", &TForm2::Button1)
                                      .Field("Label1", &TForm2::Label1)
                                      .Field("Timer1", &TForm2::Timer1)
                                      .Method("Button1Click", &TForm2::Button1Click)
                                      .Method("FormCreate", &TForm2::FormCreate)
                                      .Method("Timer1Timer", &TForm2::Timer1Timer)
                                      .Method("FormCloseQuery", &TForm2::FormCloseQuery)
                                      .Build();
    return info;
}
