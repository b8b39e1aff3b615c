// The main window: trip settings and the departure countdown.
#pragma once

#include "main/Countdown.h"
#include "platform/Vcl.h"
#include "tray/WTaskBar.h"

class TForm1 : public TForm {
public:  // published: filled and bound by forms/TForm1.form
    TComboBox* ComboBox1 = nullptr;
    TLabel* Label1 = nullptr;
    TTimer* Timer1 = nullptr;
    TWinTaskbar* WinTaskbar1 = nullptr;
    TLabel* Label2 = nullptr;
    TPopupMenu* PopupMenu1 = nullptr;
    TButton* Button1 = nullptr;
    TComboBox* ComboBox2 = nullptr;
    TLabel* Label4 = nullptr;
    TLabel* Label5 = nullptr;
    TMenuItem* ActiveA1 = nullptr;
    TMenuItem* A1 = nullptr;
    TComboBox* ComboBox3 = nullptr;
    TLabel* Label3 = nullptr;
    TButton* Button2 = nullptr;

    void FormCreate(TObject* Sender);
    void ComboBox1Change(TObject* Sender);
    void Timer1Timer(TObject* Sender);
    void Button1Click(TObject* Sender);
    void ComboBox2Change(TObject* Sender);
    void ActiveA1Click(TObject* Sender);
    void A1Click(TObject* Sender);
    void ComboBox3Change(TObject* Sender);
    void Button2Click(TObject* Sender);

public:
    explicit TForm1(TComponent* Owner);
    void UpdateTripLabel(AnsiString TimeText);
    // Hide to tray: the icon in, the windows and the taskbar button out.
    void HideToTray();

    const ClassInfo& GetClassInfo() const override { return StaticClassInfo(); }
    static const ClassInfo& StaticClassInfo();
};

extern TForm1* Form1;

// The trip state, shared with the countdown and the alert window.
extern AnsiString Vehicle;
extern AnsiString DepartTime;
extern int DepartMinute;
extern int NoticeMinutes;
extern int AlarmArmed;
// The moment of the test button's one departure; EveryDay for a time
// chosen from the list.
extern Moment DepartOnce;
// The departure the open alert is about, or the one whose acknowledgement
// disarmed the alarm: the alarm re-arms once it has gone.
extern Moment AlarmDeparture;
// The moment of the last tick (or of the start, before the first), to
// tell a notice minute the clock passed over unseen; NoTick until then.
extern Moment LastTick;
constexpr Moment NoTick = LLONG_MIN;

// Minutes since midnight of a time text "hh:mm": bytes 0, 1, 3 and 4 taken
// as signed digits, no range test. A text shorter than five bytes names no
// minute of any day and gives NoMinute.
int MinuteOfDay(const AnsiString& Text);
constexpr int NoMinute = -1;
// Notice minutes of a text "mm": bytes 0 and 1 as signed digits; a text
// shorter than two bytes gives 0.
int NoticeMinutesOf(const AnsiString& Text);
