#include "main/Unit1.h"

#include "about/Unit3.h"
#include "alert/Unit2.h"

TForm1* Form1 = nullptr;

AnsiString Vehicle;
AnsiString DepartTime;
// No minute until a time is chosen: a start that fails before reading
// time.dat opens no alert.
int DepartMinute = NoMinute;
int NoticeMinutes;
int AlarmArmed;
Moment DepartOnce = EveryDay;
Moment AlarmDeparture = NoDeparture;
Moment LastTick = NoTick;

namespace {

// Byte i of a text as a signed digit: its signed value minus '0'.
int Digit(const AnsiString& Text, int i) { return static_cast<signed char>(Text.ByteAt(i)) - '0'; }

AnsiString CountdownText(int MinutesLeft)
{
    return SJ("あと") + IntToStr(MinutesLeft) + SJ("分で") + Vehicle + SJ("がでるよ");
}

// The departure the open alert is about at Universal.
Moment OpenAlertDeparture(TDateTime Universal)
{
    AlarmDeparture = AlertDeparture(AlarmDeparture, Universal, NoticeMinutes, DepartMinute, DepartOnce == EveryDay,
                                    TTimeZone::Local());
    return AlarmDeparture;
}

// The departure the alarm waits for: disarmed, the one it was disarmed
// for; armed, the next.
Moment AwaitedDeparture(TDateTime Universal)
{
    if (AlarmArmed == 0)
        return AlarmDeparture;
    return NextDeparture(Universal, DepartMinute, DepartOnce, TTimeZone::Local());
}

}  // namespace

int MinuteOfDay(const AnsiString& Text)
{
    if (Text.Length() < 5)
        return NoMinute;
    return (10 * Digit(Text, 0) + Digit(Text, 1)) * 60 + 10 * Digit(Text, 3) + Digit(Text, 4);
}

int NoticeMinutesOf(const AnsiString& Text)
{
    if (Text.Length() < 2)
        return 0;
    return 10 * Digit(Text, 0) + Digit(Text, 1);
}

TForm1::TForm1(TComponent* Owner) : TForm(Owner) { InitForm(StaticClassInfo()); }

void TForm1::FormCreate(TObject*)
{
    // The start counts as the tick before the first: asleep from then on
    // over the notice minute, the first tick opens the alert.
    LastTick = MomentOf(NowUTC());
    ComboBox1->Items->LoadFromFile("time.dat");
    ComboBox1->ItemIndex = 0;
    const AnsiString t = ComboBox1->Items->Strings(ComboBox1->ItemIndex);
    DepartTime = t;
    ComboBox3->Items->LoadFromFile("trans.dat");
    ComboBox3->ItemIndex = 0;
    Vehicle = ComboBox3->Items->Strings(ComboBox3->ItemIndex);
    UpdateTripLabel(t);
    DepartMinute = MinuteOfDay(t);
    DepartOnce = EveryDay;
    Label2->Caption = FormatDateTime(SJ("'現在'hh':'mm'です'"), Now());
    ComboBox2->ItemIndex = 1;
    NoticeMinutes = NoticeMinutesOf(ComboBox2->Items->Strings(ComboBox2->ItemIndex));
    AlarmArmed = 1;
}

void TForm1::UpdateTripLabel(AnsiString TimeText)
{
    Label1->Caption = SJ("今日は") + TimeText + SJ("発の") + Vehicle + SJ("に乗ろう");
}

void TForm1::ComboBox1Change(TObject*)
{
    const AnsiString t = ComboBox1->Items->Strings(ComboBox1->ItemIndex);
    DepartTime = t;
    UpdateTripLabel(DepartTime);
    DepartMinute = MinuteOfDay(t);
    DepartOnce = EveryDay;
    AlarmArmed = 1;
}

void TForm1::ComboBox2Change(TObject*)
{
    NoticeMinutes = NoticeMinutesOf(ComboBox2->Items->Strings(ComboBox2->ItemIndex));
    AlarmArmed = 1;
}

void TForm1::ComboBox3Change(TObject*)
{
    Vehicle = ComboBox3->Items->Strings(ComboBox3->ItemIndex);
    UpdateTripLabel(DepartTime);
    AlarmArmed = 1;
}

void TForm1::Timer1Timer(TObject*)
{
    // One reading of the clock: UTC, and the local time it shows.
    const TDateTime Universal = NowUTC();
    const TDateTime Clock = TTimeZone::Local().ToLocalTime(Universal);
    const AnsiString TimeText = FormatDateTime("hh':'nn", Clock);
    Label2->Caption = SJ("現在") + TimeText + SJ("です");
    const Moment Current = MomentOf(Universal);
    const Moment Before = LastTick;
    LastTick = Current;

    // A re-armed alarm is looked at again at once: asleep from an answered
    // alert into the next day's countdown, that day's alert opens now.
    Moment Departure;
    int MinutesLeft;
    TickAction Action;
    do {
        Departure = Form2 != nullptr ? OpenAlertDeparture(Universal) : AwaitedDeparture(Universal);
        MinutesLeft = MinutesBetween(Current, Departure);
        const int MinutesLeftBefore = Before == NoTick ? MinutesLeft : MinutesBetween(Before, Departure);
        Action = DecideTick(Form2 != nullptr, MinutesLeft, NoticeMinutes, AlarmArmed, MinutesLeftBefore);
        if (Action == TickAction::Rearm)
            AlarmArmed = 1;
    } while (Action == TickAction::Rearm);

    switch (Action) {
    case TickAction::OpenAlert:
        // Later ticks arrive nested inside ShowModal and find Form2 set, so
        // they only update this alert.
        AlarmDeparture = Departure;
        Form2 = new TForm2(this);
        Form2->Label1->Caption = CountdownText(MinutesLeft);
        Form2->ShowModal();
        SetFocus();
        {
            const TDateTime Answered = NowUTC();
            const bool Disarms =
                AcknowledgementDisarms(MinutesBetween(MomentOf(Answered), OpenAlertDeparture(Answered)), NoticeMinutes);
            if (Form2 != nullptr)
                delete Form2;
            Form2 = nullptr;
            if (Disarms)
                AlarmArmed = 0;
        }
        break;
    case TickAction::Rewrite:
        Form2->Label1->Caption = CountdownText(MinutesLeft);
        break;
    case TickAction::MarkDeparted:
        Form2->Timer1->Enabled = false;
        Form2->Label1->Caption = Vehicle + SJ("はでてしまいました");
        Form2->Color = clNavy;
        break;
    case TickAction::Rearm:  // done above
    case TickAction::None:
        break;
    }
}

// A test departure leaves once: NoticeMinutes + 1 minutes from this minute,
// past midnight when need be.
void TForm1::Button1Click(TObject*)
{
    const TDateTime Universal = NowUTC();
    const TDateTime Clock = TTimeZone::Local().ToLocalTime(Universal);
    DepartMinute = MinuteOfDay(FormatDateTime("hh':'nn", Clock)) + NoticeMinutes + 1;
    DepartOnce = MomentOf(Universal) + NoticeMinutes + 1;
    DepartTime = "??:??";
    UpdateTripLabel(DepartTime);
    AlarmArmed = 1;
}

void TForm1::Button2Click(TObject*) { HideToTray(); }

// Everything off the screen and out of the taskbar, the icon in the tray.
void TForm1::HideToTray()
{
    WinTaskbar1->ShowIcon = true;
    ShowWindow(Application->Handle(), SW_MINIMIZE);
    ShowWindow(Application->Handle(), SW_HIDE);
}

// Restore from tray: the windows and the taskbar button back, the icon out.
void TForm1::ActiveA1Click(TObject*)
{
    ShowWindow(Application->Handle(), SW_SHOWNORMAL);
    WinTaskbar1->ShowIcon = false;
}
// The about box, modal; each call destroys the box it made, so boxes
// opened over one another go in the reverse order.
void TForm1::A1Click(TObject*)
{
    TForm3* Box = new TForm3(this);
    Form3 = Box;
    Form3->ShowModal();
    SetFocus();
    delete Box;
}

const ClassInfo& TForm1::StaticClassInfo()
{
    static const ClassInfo info = ClassBuilder<TForm1>("TForm1", TForm::StaticClassInfo())
                                      .Field("ComboBox1", &TForm1::ComboBox1)
                                      .Field("Label1", &TForm1::Label1)
                                      .Field("Timer1", &TForm1::Timer1)
                                      .Field("WinTaskbar1", &TForm1::WinTaskbar1)
                                      .Field("Label2", &TForm1::Label2)
                                      .Field("PopupMenu1", &TForm1::PopupMenu1)
                                      .Field("Button1", &TForm1::Button1)
                                      .Field("ComboBox2", &TForm1::ComboBox2)
                                      .Field("Label4", &TForm1::Label4)
                                      .Field("Label5", &TForm1::Label5)
                                      .Field("ActiveA1", &TForm1::ActiveA1)
                                      .Field("A1", &TForm1::A1)
                                      .Field("ComboBox3", &TForm1::ComboBox3)
                                      .Field("Label3", &TForm1::Label3)
                                      .Field("Button2", &TForm1::Button2)
                                      .Method("FormCreate", &TForm1::FormCreate)
                                      .Method("ComboBox1Change", &TForm1::ComboBox1Change)
                                      .Method("Timer1Timer", &TForm1::Timer1Timer)
                                      .Method("Button1Click", &TForm1::Button1Click)
                                      .Method("ComboBox2Change", &TForm1::ComboBox2Change)
                                      .Method("ActiveA1Click", &TForm1::ActiveA1Click)
                                      .Method("A1Click", &TForm1::A1Click)
                                      .Method("ComboBox3Change", &TForm1::ComboBox3Change)
                                      .Method("Button2Click", &TForm1::Button2Click)
                                      .Build();
    return info;
}
