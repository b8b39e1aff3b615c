// Whole days of the countdown and its alert, played on the simulator.
#include "alert/Unit2.h"
#include "main/Unit1.h"
#include "tests/support/SimProgram.h"

#include <gtest/gtest.h>

using testing_support::SimProgram;

namespace {

const std::string Bus = "\x83\x6F\x83\x58";    // バス
const std::string Train = "\x93\x64\x8E\xD4";  // 電車

// Notice-time items of the main window.
enum { Notice15, Notice10, Notice05, Notice01 };

class Days : public testing::Test {
protected:
    // Starts the program at hh:mm:ss on 1 Dec with one departure time (or
    // no time.dat at all) and two vehicles.
    void Start(int hour, int minute, int second, std::optional<std::string> departure)
    {
        Program.emplace(testing_support::At(hour, minute, second));
        if (departure)
            Program->WriteFile("time.dat", *departure + "\r\n");
        Program->WriteFile("trans.dat", Bus + "\r\n" + Train + "\r\n");
    }
    vcl::SimBackend& Sim() { return Program->Sim; }
    // A moment on the first day, or `day` days later.
    vcl::TDateTime T(int hour, int minute, int second = 0, int ms = 0, int day = 0)
    {
        return Sim().Time(hour, minute, second, ms, day);
    }
    void Step(vcl::TDateTime when, std::function<void()> step) { Sim().At(when, std::move(step)); }
    void Run(vcl::TDateTime stop) { Program->RunUntil(stop); }

    // What the alert shows now, or "" when there is none.
    std::string AlertText() { return Sim().Find("Form2.Label1") ? Sim().Text("Form2.Label1") : ""; }
    vcl::TColor AlertColor() { return Sim().Get("Form2").Color; }
    bool AlertOpen() { return Sim().Find("Form2") != nullptr; }
    int QuestionBeeps()
    {
        return static_cast<int>(std::count_if(Sim().Log().begin(), Sim().Log().end(),
                                              [](const std::string& l) { return l.ends_with("beep question"); }));
    }

    std::optional<SimProgram> Program;
};

TEST_F(Days, TypicalDay)
{
    Start(7, 30, 0, "07:45");
    Step(T(7, 30, 5), [&] { Sim().Choose("Form1.ComboBox2", Notice05); });
    Step(T(7, 39, 59), [&] {
        EXPECT_FALSE(AlertOpen());
        EXPECT_EQ(Sim().Text("Form1.Label2"), "現在07:39です");
    });
    Step(T(7, 40, 0, 100), [&] {
        ASSERT_TRUE(AlertOpen());
        const auto& alert = Sim().Get("Form2");
        EXPECT_TRUE(alert.Visible);
        EXPECT_FALSE(alert.Style.Border);
        EXPECT_TRUE(alert.Style.Maximized);
        EXPECT_EQ(alert.Bounds, (vcl::TRect{538, 221, 1024, 768}));
        EXPECT_EQ(AlertColor(), clBlack);
        EXPECT_EQ(AlertText(), "あと5分でバスがでるよ");
        EXPECT_EQ(Sim().Get("Form2.Label1").Font.Color, clLime);
        EXPECT_EQ(Sim().Text("Form2.Button1"), "了解(O)");
        EXPECT_EQ(Sim().Get("Form2.Button1").AcceleratorAt, 5);
        EXPECT_EQ(Sim().Focused(), Sim().Get("Form2.Button1").Handle);
        EXPECT_FALSE(Sim().Get("Form1").Enabled);
        EXPECT_EQ(Sim().Text("Form1.Label2"), "現在07:40です");
        EXPECT_EQ(QuestionBeeps(), 1);
    });
    Step(T(7, 40, 0, 600), [&] { EXPECT_EQ(AlertColor(), clWhite); });
    Step(T(7, 40, 1, 100), [&] { EXPECT_EQ(AlertColor(), clBlack); });
    Step(T(7, 40, 59), [&] { EXPECT_EQ(AlertText(), "あと5分でバスがでるよ"); });
    Step(T(7, 41, 0, 100), [&] {
        EXPECT_EQ(AlertText(), "あと4分でバスがでるよ");
        EXPECT_EQ(Sim().Text("Form1.Label2"), "現在07:41です");
    });
    Step(T(7, 44, 0, 100), [&] { EXPECT_EQ(AlertText(), "あと1分でバスがでるよ"); });
    Step(T(7, 45, 0, 100), [&] {
        EXPECT_EQ(AlertText(), "バスはでてしまいました");
        EXPECT_EQ(AlertColor(), clNavy);
    });
    Step(T(7, 46, 31), [&] {
        EXPECT_EQ(AlertText(), "バスはでてしまいました");
        EXPECT_EQ(AlertColor(), clNavy);
        EXPECT_TRUE(Sim().Click("Form2.Button1"));
    });
    // Acknowledged after the departure: the alarm stays armed.
    Step(T(7, 46, 31, 1), [&] {
        EXPECT_FALSE(AlertOpen());
        EXPECT_EQ(Form2, nullptr);
        EXPECT_TRUE(Sim().Get("Form1").Enabled);
        EXPECT_EQ(AlarmArmed, 1);
    });
    // The next day the alert opens again at the same minute.
    Step(T(7, 39, 59, 0, 1), [&] { EXPECT_FALSE(AlertOpen()); });
    Step(T(7, 40, 0, 100, 1), [&] {
        EXPECT_EQ(AlertText(), "あと5分でバスがでるよ");
        EXPECT_EQ(QuestionBeeps(), 2);
    });
    Run(T(7, 41, 0, 0, 1));
}

TEST_F(Days, NoticeOfOneMinuteIsNeverRewritten)
{
    Start(7, 40, 0, "07:45");
    Step(T(7, 40, 1), [&] { Sim().Choose("Form1.ComboBox2", Notice01); });
    Step(T(7, 43, 59), [&] { EXPECT_FALSE(AlertOpen()); });
    Step(T(7, 44, 0, 100), [&] { EXPECT_EQ(AlertText(), "あと1分でバスがでるよ"); });
    Step(T(7, 44, 59), [&] {
        EXPECT_EQ(AlertText(), "あと1分でバスがでるよ");
        EXPECT_NE(AlertColor(), clNavy);
    });
    Step(T(7, 45, 0, 100), [&] {
        EXPECT_EQ(AlertText(), "バスはでてしまいました");
        EXPECT_EQ(AlertColor(), clNavy);
    });
    Run(T(7, 45, 1));
}

TEST_F(Days, AcknowledgedInTheNoticeMinuteThenAVehicleChangeReopens)
{
    Start(7, 34, 0, "07:45");
    Step(T(7, 35, 10), [&] {
        EXPECT_EQ(AlertText(), "あと10分でバスがでるよ");
        Sim().Click("Form2.Button1");
    });
    Step(T(7, 35, 20), [&] {
        EXPECT_FALSE(AlertOpen());
        EXPECT_EQ(AlarmArmed, 0);
        EXPECT_TRUE(Sim().Choose("Form1.ComboBox3", 1));
    });
    // The next tick of the same minute opens it again, for the new vehicle.
    Step(T(7, 35, 21, 100), [&] {
        EXPECT_EQ(AlertText(), "あと10分で電車がでるよ");
        EXPECT_EQ(QuestionBeeps(), 2);
    });
    Run(T(7, 35, 30));
}

TEST_F(Days, DepartureSoonAfterMidnightNeverOpens)
{
    Start(23, 50, 0, "00:05");
    Run(T(0, 10, 0, 0, 1));
    EXPECT_EQ(QuestionBeeps(), 0);
}

TEST_F(Days, DepartureAt2359StaysDisarmedAfterItsAlert)
{
    Start(23, 48, 0, "23:59");
    Step(T(23, 49, 30), [&] {
        EXPECT_EQ(AlertText(), "あと10分でバスがでるよ");
        Sim().Click("Form2.Button1");
    });
    Step(T(23, 49, 31), [&] { EXPECT_EQ(AlarmArmed, 0); });
    Step(T(23, 50, 0, 0, 1), [&] {
        EXPECT_EQ(AlarmArmed, 0);
        EXPECT_FALSE(AlertOpen());
    });
    Run(T(23, 50, 1, 0, 1));
    EXPECT_EQ(QuestionBeeps(), 1);
}

TEST_F(Days, TestButtonAt2358OpensAt2359AndNeverMarksTheDeparture)
{
    Start(23, 57, 0, "07:45");
    Step(T(23, 58, 10), [&] { EXPECT_TRUE(Sim().Click("Form1.Button1")); });
    Step(T(23, 58, 11), [&] {
        EXPECT_EQ(Sim().Text("Form1.Label1"), "今日は??:??発のバスに乗ろう");
        EXPECT_EQ(DepartMinute, 1438 + 10 + 1);
        EXPECT_EQ(AlarmArmed, 1);
    });
    Step(T(23, 58, 59), [&] { EXPECT_FALSE(AlertOpen()); });
    Step(T(23, 59, 2), [&] { EXPECT_EQ(AlertText(), "あと10分でバスがでるよ"); });
    Step(T(0, 20, 0, 0, 1), [&] {
        EXPECT_EQ(AlertText(), "あと10分でバスがでるよ");
        EXPECT_NE(AlertColor(), clNavy);
        Sim().Click("Form2.Button1");
    });
    // Acknowledged the next day, outside its countdown in the program's
    // minute arithmetic (the departure is minute 1449 of a day): the alarm
    // stays armed, and 23:59 is its notice minute again.
    Step(T(23, 0, 0, 0, 1), [&] {
        EXPECT_FALSE(AlertOpen());
        EXPECT_EQ(AlarmArmed, 1);
    });
    Step(T(23, 59, 2, 0, 1), [&] { EXPECT_EQ(AlertText(), "あと10分でバスがでるよ"); });
    Run(T(23, 59, 3, 0, 1));
}

TEST_F(Days, TestButtonAt2359OpensNothing)
{
    Start(23, 59, 0, "07:45");
    Step(T(23, 59, 10), [&] { EXPECT_TRUE(Sim().Click("Form1.Button1")); });
    Run(T(0, 3, 0, 0, 1));
    EXPECT_EQ(QuestionBeeps(), 0);
}

TEST_F(Days, AlertLeftOpenForADayCountsDownAgainNavyAndStill)
{
    Start(7, 34, 0, "07:45");
    int flashes = 0;
    Step(T(7, 45, 0, 100), [&] {
        EXPECT_EQ(AlertColor(), clNavy);
        flashes = Sim().Get("Form2").ColorChanges;
    });
    Step(T(7, 35, 30, 0, 1), [&] {
        EXPECT_EQ(AlertText(), "バスはでてしまいました");
        EXPECT_EQ(AlarmArmed, 1);
    });
    Step(T(7, 36, 0, 100, 1), [&] {
        EXPECT_EQ(AlertText(), "あと9分でバスがでるよ");
        EXPECT_EQ(AlertColor(), clNavy);
    });
    Step(T(7, 45, 0, 100, 1), [&] {
        EXPECT_EQ(AlertText(), "バスはでてしまいました");
        EXPECT_EQ(Sim().Get("Form2").ColorChanges, flashes);
    });
    Run(T(7, 46, 0, 0, 1));
    EXPECT_EQ(QuestionBeeps(), 1);
}

TEST_F(Days, AlertAnsweredTheNextMorningBeforeItsNoticeMinuteStillOpensThatDay)
{
    Start(7, 34, 0, "07:45");
    Step(T(7, 0, 0, 0, 1), [&] {
        EXPECT_EQ(AlertText(), "バスはでてしまいました");
        EXPECT_TRUE(Sim().Click("Form2.Button1"));
    });
    Step(T(7, 0, 1, 0, 1), [&] {
        EXPECT_FALSE(AlertOpen());
        EXPECT_EQ(AlarmArmed, 1);
    });
    Step(T(7, 35, 0, 100, 1), [&] {
        EXPECT_EQ(AlertText(), "あと10分でバスがでるよ");
        EXPECT_EQ(QuestionBeeps(), 2);
    });
    Run(T(7, 35, 1, 0, 1));
}

// The machine sleeps through the departure minute: the first tick after
// it reports the departure.
TEST_F(Days, AlertCountingWhenTheDepartureMinutePassesUnseenReportsTheDeparture)
{
    Start(7, 34, 0, "07:45");
    Step(T(7, 40, 0, 100), [&] {
        EXPECT_EQ(AlertText(), "あと5分でバスがでるよ");
        Sim().JumpClock(10 * 60 * 1000);
        Step(T(7, 50, 3, 100), [&] {
            EXPECT_EQ(Sim().Text("Form1.Label2"), "現在07:50です");
            EXPECT_EQ(AlertText(), "バスはでてしまいました");
            EXPECT_EQ(AlertColor(), clNavy);
            EXPECT_TRUE(Sim().Click("Form2.Button1"));
        });
        Step(T(7, 50, 4), [&] { EXPECT_EQ(AlarmArmed, 1); });
    });
    Run(T(7, 41, 0, 0));  // 07:51 once the clock has jumped
}

TEST_F(Days, FailedStartOpensNoAlertUntilTheTestButton)
{
    Start(23, 59, 50, std::nullopt);
    // Behind the error box and through midnight: no minute, no alert.
    Step(T(0, 1, 2, 100, 1), [&] {
        EXPECT_EQ(DepartMinute, NoMinute);
        EXPECT_FALSE(AlertOpen());
        EXPECT_TRUE(Sim().Dismiss());
    });
    Step(T(0, 1, 10, 0, 1), [&] {
        EXPECT_TRUE(Sim().Get("Form1").Visible);
        EXPECT_TRUE(Sim().Click("Form1.Button1"));
    });
    // No notice time was read either: the test alert opens in its
    // departure minute.
    Step(T(0, 2, 2, 100, 1), [&] { EXPECT_EQ(AlertText(), "あと0分でがでるよ"); });
    Step(T(0, 2, 5, 100, 1), [&] { EXPECT_EQ(AlertText(), "はでてしまいました"); });
    Run(T(0, 2, 6, 0, 1));
    EXPECT_EQ(QuestionBeeps(), 1);
}

// A year of one departure. Each day's alert is acknowledged at another
// moment: in turn in the countdown, in the departure minute, later that
// day and the next morning. Every day has exactly one alert, so never two
// in a minute, and what the program holds -- windows, receivers of
// messages, components, tray icons -- is the same every day.
TEST_F(Days, AYearOfAlertsEachAcknowledgedAtAnotherMoment)
{
    constexpr int Year = 365;
    Start(0, 0, 0, "07:45");
    auto acknowledgement = [&](int day) {
        const int second = 1 + day * 7 % 59, ms = day * 37 % 1000;
        switch (day % 4) {
        case 0: return T(7, 35 + day / 4 % 10, second, ms, day);
        case 1: return T(7, 45, second, ms, day);
        case 2: return T(8 + day / 4 % 16, day * 13 % 60, second, ms, day);
        default: return T(day / 4 % 7, day * 17 % 60, second, ms, day + 1);
        }
    };
    struct Footprint {
        std::size_t Windows, Receivers, TrayIcons;
        int Components;
        bool operator==(const Footprint&) const = default;
    };
    auto components = [](const vcl::TComponent& owner, auto& self) -> int {
        int count = 1;
        for (int i = 0; i < owner.ComponentCount(); ++i)
            count += self(*owner.Components(i), self);
        return count;
    };
    auto footprint = [&] {
        return Footprint{Sim().WindowCount(), vcl::MessageLoop::Current().ReceiverCount(), Sim().TrayIcons().size(),
                         components(*Application, components)};
    };
    std::optional<Footprint> quiet, alerting;
    auto same = [](std::optional<Footprint>& first, const Footprint& now, int day) {
        if (!first)
            first = now;
        EXPECT_TRUE(now == *first) << "day " << day << ": " << now.Windows << " windows, " << now.Receivers
                                   << " receivers, " << now.TrayIcons << " tray icons, " << now.Components
                                   << " components";
    };
    for (int day = 0; day < Year; ++day) {
        Step(T(7, 34, 59, 999, day), [&, day] {
            EXPECT_FALSE(AlertOpen()) << "day " << day;
            EXPECT_EQ(Sim().BeepCount(), day);
            // The first day starts on the screen, every other one in the tray.
            if (day > 0)
                same(quiet, footprint(), day);
        });
        Step(T(7, 35, 0, 500, day), [&, day] {
            EXPECT_TRUE(AlertOpen()) << "day " << day;
            EXPECT_EQ(Sim().BeepCount(), day + 1);
            same(alerting, footprint(), day);
        });
        Step(acknowledgement(day), [&, day] { EXPECT_TRUE(Sim().Click("Form2.Button1")) << "day " << day; });
    }
    Run(T(7, 34, 59, 999, Year));
    EXPECT_EQ(Sim().BeepCount(), Year);
}

}  // namespace
