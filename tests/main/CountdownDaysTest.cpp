// Whole days of the countdown and its alert, played on the simulator.
#include "alert/Unit2.h"
#include "main/Unit1.h"
#include "tests/support/SimProgram.h"

#include <gtest/gtest.h>

#include <array>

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
    // The wall clock jumps to `when` (a sleep, the clock set): steps and
    // the stop are on the monotonic clock, so script the rest after it.
    void JumpTo(vcl::TDateTime when) { Sim().JumpClock(when.LocalMs() - Sim().Clock().LocalMs()); }
    void StopAt(vcl::TDateTime when) { Sim().StopAt(when); }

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

// A departure soon after midnight alerts the evening before, and one at
// 23:59 is armed again once it has gone.
TEST_F(Days, DeparturesNearMidnightAlertEveryDay)
{
    struct Case {
        std::string departure;
        int openHour, openMinute;
    } cases[] = {{"00:05", 23, 55}, {"23:59", 23, 49}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.departure);
        Start(c.openHour, c.openMinute - 1, 0, c.departure);
        for (int day = 0; day < 3; ++day) {
            Step(T(c.openHour, c.openMinute - 1, 59, 0, day), [&] { EXPECT_FALSE(AlertOpen()); });
            Step(T(c.openHour, c.openMinute, 0, 100, day), [&] {
                EXPECT_EQ(AlertText(), "あと10分でバスがでるよ");
                EXPECT_TRUE(Sim().Click("Form2.Button1"));
            });
            Step(T(c.openHour, c.openMinute, 1, 0, day), [&] { EXPECT_EQ(AlarmArmed, 0); });
        }
        Run(T(c.openHour, c.openMinute, 2, 0, 2));
        EXPECT_EQ(QuestionBeeps(), 3);
        Program.reset();
    }
}

// The test button's departure counts from the next midnight when it lies
// past the day's end. It leaves once: when its alert has been answered,
// at any moment, no alarm is left that no one chose.
TEST_F(Days, TestButtonLateInTheEveningCountsPastMidnightAndLeavesOnce)
{
    struct Case {
        const char* name;
        int pressMinute;                 // 23:mm
        int openHour, openMinute;        // the alert opens
        int departedMinute;              // 00:mm the next day
        int answerHour, answerMinute;    // the next day, or 23:59 that evening
    } cases[] = {
        {"answered after the departure", 58, 23, 59, 9, 0, 20},
        {"answered in the notice minute", 58, 23, 59, 9, 23, 59},
        {"pressed at 23:59", 59, 0, 0, 10, 0, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(23, 57, 0, "07:45");
        Step(T(23, c.pressMinute, 10), [&] { EXPECT_TRUE(Sim().Click("Form1.Button1")); });
        Step(T(23, c.pressMinute, 11), [&] {
            EXPECT_EQ(Sim().Text("Form1.Label1"), "今日は??:??発のバスに乗ろう");
            EXPECT_EQ(DepartMinute, 60 * 23 + c.pressMinute + 10 + 1);
        });
        const int openDay = c.openHour == 0 ? 1 : 0;
        Step(T(c.openHour, c.openMinute, 2, 0, openDay), [&] { EXPECT_EQ(AlertText(), "あと10分でバスがでるよ"); });
        if (c.answerHour == 23) {
            Step(T(23, 59, 30), [&] { EXPECT_TRUE(Sim().Click("Form2.Button1")); });
        } else {
            Step(T(0, c.departedMinute - 9, 2, 0, 1), [&] { EXPECT_EQ(AlertText(), "あと9分でバスがでるよ"); });
            Step(T(0, c.departedMinute, 2, 0, 1), [&] {
                EXPECT_EQ(AlertText(), "バスはでてしまいました");
                EXPECT_EQ(AlertColor(), clNavy);
            });
            Step(T(c.answerHour, c.answerMinute, 0, 0, 1), [&] { EXPECT_TRUE(Sim().Click("Form2.Button1")); });
        }
        // Nothing more, that night, the next day or the one after.
        Run(T(1, 0, 0, 0, 3));
        EXPECT_EQ(QuestionBeeps(), 1);
        Program.reset();
    }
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

// Answered in the notice minute, then asleep until shortly before the
// next day's notice minute, or the clock set back and forth across
// midnight: the alarm is armed again once the departure it was disarmed
// for has gone, and never before.
TEST_F(Days, ADisarmedAlarmWaitsForItsDepartureHoweverTheClockMoves)
{
    struct Case {
        const char* name;
        std::string departure;
        int openHour, openMinute;
        // Where the clock goes after the answer, one after another: hour,
        // minute, second and day.
        std::vector<std::array<int, 4>> jumps;
        bool armedAtTheEnd;
    } cases[] = {
        {"asleep until the next morning", "07:45", 7, 35, {{7, 30, 0, 1}}, true},
        {"asleep for a week", "07:45", 7, 35, {{7, 30, 0, 7}}, true},
        {"set back an hour", "07:45", 7, 35, {{6, 35, 0, 0}}, false},
        {"set back a day", "07:45", 7, 35, {{7, 36, 0, -1}}, false},
        {"over midnight and back", "24:00", 23, 50, {{0, 30, 0, 1}, {23, 40, 0, 0}}, true},
        {"back before midnight", "24:00", 23, 50, {{23, 40, 0, 0}}, false},
        {"forward to the departure minute", "24:00", 23, 50, {{0, 0, 5, 1}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.openHour, c.openMinute - 1, 0, c.departure);
        Step(T(c.openHour, c.openMinute, 1), [&] {
            EXPECT_EQ(AlertText(), "あと10分でバスがでるよ");
            EXPECT_TRUE(Sim().Click("Form2.Button1"));
        });
        Step(T(c.openHour, c.openMinute, 2), [&] {
            EXPECT_EQ(AlarmArmed, 0);
            for (size_t i = 0; i < c.jumps.size(); ++i)
                Step(T(c.openHour, c.openMinute, static_cast<int>(10 * (i + 1))), [&, i] {
                    const auto [hour, minute, second, day] = c.jumps[i];
                    JumpTo(T(hour, minute, second, 0, day));
                });
        });
        Step(T(c.openHour, c.openMinute, 59), [&] {
            EXPECT_EQ(AlarmArmed, c.armedAtTheEnd ? 1 : 0) << FormatDateTime("yyyy/mm/dd hh:nn", Now()).Bytes();
            EXPECT_FALSE(AlertOpen());
            StopAt(Sim().Clock());
        });
        Run(T(c.openHour, c.openMinute + 1));
        EXPECT_EQ(QuestionBeeps(), 1);
        Program.reset();
    }
}

TEST_F(Days, AnsweredThenAsleepUntilTheNextMorningTheAlertOpensThatDay)
{
    Start(7, 30, 0, "07:45");
    Step(T(7, 35, 10), [&] { EXPECT_TRUE(Sim().Click("Form2.Button1")); });
    Step(T(7, 36), [&] {
        JumpTo(T(7, 30, 0, 0, 1));
        Step(T(7, 30, 3, 100, 1), [&] { EXPECT_EQ(AlarmArmed, 1); });
        Step(T(7, 35, 0, 100, 1), [&] {
            EXPECT_EQ(AlertText(), "あと10分でバスがでるよ");
            EXPECT_EQ(QuestionBeeps(), 2);
            StopAt(T(7, 35, 1, 0, 1));
        });
    });
    Run(T(8, 0));
}

// An open alert follows the moment of its departure: asleep past it, the
// alert reports it gone; set back before it, it does not. Left open until
// the next day's notice minute, it counts that day's departure down.
TEST_F(Days, AnOpenAlertFollowsTheMomentOfItsDeparture)
{
    Start(7, 30, 0, "07:45");
    Step(T(7, 36, 0, 100), [&] {
        EXPECT_EQ(AlertText(), "あと9分でバスがでるよ");
        JumpTo(T(7, 20, 0, 0, 1));
        Step(T(7, 20, 3, 100, 1), [&] {
            EXPECT_EQ(Sim().Text("Form1.Label2"), "現在07:20です");
            EXPECT_EQ(AlertText(), "バスはでてしまいました");
            EXPECT_EQ(AlertColor(), clNavy);
        });
        Step(T(7, 35, 30, 0, 1), [&] { EXPECT_EQ(AlertText(), "バスはでてしまいました"); });
        // Ticks come every three seconds, whatever the clock says.
        Step(T(7, 36, 3, 100, 1), [&] {
            EXPECT_EQ(AlertText(), "あと9分でバスがでるよ");
            // Set back to before this departure's notice minute: nothing
            // is gone, nothing is counted.
            JumpTo(T(7, 0, 0, 0, 1));
            Step(T(7, 0, 3, 100, 1), [&] { EXPECT_EQ(AlertText(), "あと9分でバスがでるよ"); });
            Step(T(7, 45, 3, 100, 1), [&] {
                EXPECT_EQ(AlertText(), "バスはでてしまいました");
                EXPECT_TRUE(Sim().Click("Form2.Button1"));
            });
            Step(T(7, 45, 4, 0, 1), [&] {
                EXPECT_EQ(AlarmArmed, 0);
                StopAt(T(7, 45, 5, 0, 1));
            });
        });
    });
    Run(T(9, 0));
    EXPECT_EQ(QuestionBeeps(), 1);
}

// Timetables write departures after midnight as 24:00, 25:10: they count
// from the next midnight, for the alert, its countdown and re-arming.
TEST_F(Days, DeparturesWrittenPastTwentyFourHours)
{
    struct Case {
        std::string departure;
        int openHour, openMinute;  // the notice minute, on the next day when the hour is 0 or 1
    } cases[] = {{"24:00", 23, 50}, {"25:10", 1, 0}, {"24:05", 23, 55}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.departure);
        Start(22, 0, 0, c.departure);
        const int first = c.openHour < 2 ? 1 : 0;
        const vcl::TDateTime open = T(c.openHour, c.openMinute, 0, 100, first);
        auto at = [&](int minutes, int day) {
            return vcl::TDateTime(open.LocalMs() - 100 + minutes * 60'000LL + day * 86'400'000LL);
        };
        Step(T(22, 0, 5), [&] { EXPECT_EQ(Sim().Text("Form1.Label1"), "今日は" + c.departure + "発のバスに乗ろう"); });
        auto after = [&](int minutes, int ms) { return vcl::TDateTime(at(minutes, 0).LocalMs() + ms); };
        Step(at(-1, 0), [&] { EXPECT_FALSE(AlertOpen()); });
        Step(after(0, 100), [&] { EXPECT_EQ(AlertText(), "あと10分でバスがでるよ"); });
        Step(after(9, 100), [&] { EXPECT_EQ(AlertText(), "あと1分でバスがでるよ"); });
        Step(after(10, 100), [&] {
            EXPECT_EQ(AlertText(), "バスはでてしまいました");
            EXPECT_EQ(AlertColor(), clNavy);
        });
        // Answered after the departure: the next day's alert comes.
        Step(after(10, 5000), [&] { EXPECT_TRUE(Sim().Click("Form2.Button1")); });
        Step(at(-1, 1), [&] { EXPECT_FALSE(AlertOpen()); });
        Step(vcl::TDateTime(at(0, 1).LocalMs() + 100), [&] { EXPECT_EQ(AlertText(), "あと10分でバスがでるよ"); });
        // Answered in the countdown: disarmed until that departure has gone.
        Step(vcl::TDateTime(at(5, 1).LocalMs() + 100), [&] { EXPECT_TRUE(Sim().Click("Form2.Button1")); });
        Step(vcl::TDateTime(at(10, 1).LocalMs() + 2000), [&] { EXPECT_EQ(AlarmArmed, 0); });
        Step(vcl::TDateTime(at(11, 1).LocalMs() + 3100), [&] { EXPECT_EQ(AlarmArmed, 1); });
        Run(at(20, 1));
        EXPECT_EQ(QuestionBeeps(), 2);
        Program.reset();
    }
}

// A key pressed as the alert opens, meant for another program, does not
// answer it; a key a moment later does, and the mouse does at once.
TEST_F(Days, TheAlertTakesItsAnswerFromAKeyOnlyAfterAMoment)
{
    struct Case {
        const char* name;
        int afterMs;  // after the alert has opened
        bool byKey;
        bool answered;
    } cases[] = {
        {"a key at the opening", 1, true, false},
        {"a key at 0.1 s", 100, true, false},
        {"a key at 0.99 s", 990, true, false},
        {"a key at 1 s", 1000, true, true},
        {"a key at 2 s", 2000, true, true},
        {"a click at 0.1 s", 100, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(7, 30, 0, "07:45");
        // The tick that opens the alert comes at 07:35:00.000.
        Step(T(7, 35, 0, c.afterMs), [&] {
            ASSERT_TRUE(AlertOpen());
            EXPECT_EQ(Sim().Focused(), Sim().Get("Form2.Button1").Handle);
            EXPECT_TRUE(c.byKey ? Sim().PressKey("Form2.Button1") : Sim().Click("Form2.Button1"));
        });
        Step(T(7, 35, 2, 500), [&] {
            EXPECT_EQ(AlertOpen(), !c.answered);
            // Whatever came first, a key pressed now answers it.
            if (AlertOpen()) {
                EXPECT_TRUE(Sim().PressKey("Form2.Button1"));
            }
        });
        Step(T(7, 35, 2, 501), [&] {
            EXPECT_FALSE(AlertOpen());
            EXPECT_EQ(AlarmArmed, 0);
        });
        Run(T(7, 35, 3));
        Program.reset();
    }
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

// The clock passes over the notice minute between two ticks: the first
// tick after it opens the alert with the minutes truly left, if the
// departure is still ahead. Choosing a time inside the countdown, or the
// clock set back into it, opens nothing.
TEST_F(Days, ANoticeMinuteThePassedUnseenOpensTheAlertAtTheNextTick)
{
    struct Case {
        const char* name;
        std::array<int, 3> from;  // hour, minute, second: where the clock leaves
        std::array<int, 4> to;    // and where it comes to (hour, minute, second, day)
        const char* shown;        // the alert's text after it, or "" for none
    } cases[] = {
        {"asleep from 07:30 to 07:38", {7, 30, 1}, {7, 38, 0, 0}, "あと7分でバスがでるよ"},
        {"the clock set forward over the notice minute", {7, 34, 30}, {7, 36, 10, 0}, "あと9分でバスがでるよ"},
        {"a night's sleep that ends at 07:38", {22, 0, 1}, {7, 38, 0, 1}, "あと7分でバスがでるよ"},
        {"woken one minute before", {7, 30, 1}, {7, 44, 30, 0}, "あと1分でバスがでるよ"},
        {"woken in the departure minute: gone", {7, 30, 1}, {7, 45, 10, 0}, ""},
        {"woken after the departure", {7, 30, 1}, {7, 50, 0, 0}, ""},
        {"the clock set back into the countdown", {7, 50, 1}, {7, 40, 0, 0}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program.emplace(testing_support::At(c.from[0], c.from[1], c.from[2] - 1));
        Program->WriteFile("time.dat", "07:45\r\n");
        Program->WriteFile("trans.dat", Bus + "\r\n");
        const auto [fh, fm, fs] = c.from;
        Step(T(fh, fm, fs, 100), [&] {
            EXPECT_FALSE(AlertOpen());
            const auto [hour, minute, second, day] = c.to;
            JumpTo(T(hour, minute, second, 0, day));
            Step(T(hour, minute, second + 3, 100, day), [&] {
                EXPECT_EQ(AlertText(), c.shown);
                EXPECT_EQ(QuestionBeeps(), *c.shown ? 1 : 0);
                StopAt(Sim().Clock());
            });
        });
        Run(T(fh, fm, fs + 30));
        Program.reset();
    }
}

TEST_F(Days, ChoosingATimeInsideTheCountdownOpensNothing)
{
    Start(7, 36, 0, "07:45");
    Program->WriteFile("time.dat", "07:45\r\n07:41\r\n");
    Step(T(7, 38, 0, 0), [&] { EXPECT_TRUE(Sim().Choose("Form1.ComboBox1", 1)); });
    Step(T(7, 38, 10, 0), [&] { EXPECT_TRUE(Sim().Choose("Form1.ComboBox1", 0)); });
    Run(T(7, 44, 0));
    EXPECT_FALSE(AlertOpen());
    EXPECT_EQ(QuestionBeeps(), 0);
}

// Answered in its countdown, then asleep until inside the next day's: the
// first tick re-arms the alarm for that day and opens its alert.
TEST_F(Days, AnsweredThenAsleepIntoTheNextDaysCountdownOpensItsAlert)
{
    Start(7, 30, 0, "07:45");
    Step(T(7, 35, 10), [&] { EXPECT_TRUE(Sim().Click("Form2.Button1")); });
    Step(T(7, 36), [&] {
        EXPECT_EQ(AlarmArmed, 0);
        JumpTo(T(7, 40, 0, 0, 1));
        Step(T(7, 40, 3, 100, 1), [&] {
            EXPECT_EQ(AlertText(), "あと5分でバスがでるよ");
            EXPECT_EQ(QuestionBeeps(), 2);
            StopAt(Sim().Clock());
        });
    });
    Run(T(8, 0));
}

// The nights the clocks change, in two zones: the alert opens the notice
// time before the departure in real minutes, counts real minutes down,
// and a departure answered stays answered when the clock repeats its hour.
class ClockChangeNights : public Days {
protected:
    void StartIn(vcl::SimZone zone, vcl::TDateTime start, const std::string& departure)
    {
        Program.emplace(start, vcl::TSize{1024, 768}, std::move(zone));
        Program->WriteFile("time.dat", departure + "\r\n");
        Program->WriteFile("trans.dat", Bus + "\r\n");
    }
    static vcl::TDateTime Utc(int month, int day, int hour, int minute, int second = 0)
    {
        return vcl::TDateTime::Encode(2027, month, day, hour, minute, second);
    }
    static vcl::TDateTime Local(int month, int day, int hour, int minute, int second = 0)
    {
        return Utc(month, day, hour, minute, second);  // a wall time, read in the zone
    }
    // Each text the alert showed, with the local time it first showed it,
    // looked at every half minute from fromUtc to untilUtc.
    std::vector<std::string> Alerts;
    std::string LastText;
    void Watch(vcl::TDateTime fromUtc, vcl::TDateTime untilUtc)
    {
        for (std::int64_t at = fromUtc.LocalMs() + 3500; at < untilUtc.LocalMs(); at += 30'000)
            Sim().AtUniversal(vcl::TDateTime(at), [&] {
                if (Alerts.empty() || AlertText() != LastText)
                    Alerts.push_back(AlertText() + " " + vcl::FormatDateTime("hh:nn", Now()).Bytes());
                LastText = AlertText();
            });
    }
};

TEST_F(ClockChangeNights, SpringForwardTheAlertOpensTheNoticeTimeBeforeInRealMinutes)
{
    struct Case {
        const char* zone;
        vcl::SimZone rules;
        int day;
        vcl::TDateTime noticeUtc;  // ten real minutes before the departure: 01:55 local
    } cases[] = {
        {"Europe/Berlin", testing_support::Berlin2027(), 28, Utc(3, 28, 0, 55)},
        {"America/New_York", testing_support::NewYork2027(), 14, Utc(3, 14, 6, 55)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        Alerts.clear();
        LastText.clear();
        StartIn(c.rules, Local(3, c.day, 1, 50), "03:05");
        Watch(vcl::TDateTime(c.noticeUtc.LocalMs() - 5 * 60'000), vcl::TDateTime(c.noticeUtc.LocalMs() + 11 * 60'000));
        Run(Local(3, c.day, 3, 7));
        EXPECT_EQ(Alerts, (std::vector<std::string>{
                              " 01:50", "あと10分でバスがでるよ 01:55", "あと9分でバスがでるよ 01:56",
                              "あと8分でバスがでるよ 01:57", "あと7分でバスがでるよ 01:58", "あと6分でバスがでるよ 01:59",
                              "あと5分でバスがでるよ 03:00", "あと4分でバスがでるよ 03:01", "あと3分でバスがでるよ 03:02",
                              "あと2分でバスがでるよ 03:03", "あと1分でバスがでるよ 03:04", "バスはでてしまいました 03:05"}));
        EXPECT_EQ(QuestionBeeps(), 1);
        Program.reset();
    }
}

TEST_F(ClockChangeNights, FallBackADepartureAnsweredStaysAnsweredWhenTheClockRepeatsIt)
{
    struct Case {
        const char* zone;
        vcl::SimZone rules;
        std::string departure;
        vcl::TDateTime firstNoticeUtc;  // its notice minute in summer time
        std::int64_t answerAfterMs;     // from then
    } cases[] = {
        {"Europe/Berlin, answered in the countdown", testing_support::Berlin2027(), "02:30", Utc(10, 31, 0, 20),
         65'000},
        {"Europe/Berlin, answered after the departure", testing_support::Berlin2027(), "02:30", Utc(10, 31, 0, 20),
         15 * 60'000},
        {"America/New_York, answered in the countdown", testing_support::NewYork2027(), "01:30", Utc(11, 7, 5, 20),
         65'000},
        {"America/New_York, answered after the departure", testing_support::NewYork2027(), "01:30",
         Utc(11, 7, 5, 20), 15 * 60'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        const std::int64_t notice = c.firstNoticeUtc.LocalMs();
        StartIn(c.rules, vcl::TDateTime(c.rules.ToLocalTime(c.firstNoticeUtc).LocalMs() - 5 * 60'000), c.departure);
        Sim().AtUniversal(vcl::TDateTime(notice + 1000), [&] {
            EXPECT_EQ(AlertText(), "あと10分でバスがでるよ");
        });
        Sim().AtUniversal(vcl::TDateTime(notice + c.answerAfterMs), [&] { EXPECT_TRUE(Sim().Click("Form2.Button1")); });
        // The hour again, and the day after: its notice minute comes once.
        const std::int64_t Hour = 3'600'000, Day = 24 * Hour;
        Sim().AtUniversal(vcl::TDateTime(notice + Hour + 1000), [&] {
            EXPECT_FALSE(AlertOpen());
            EXPECT_EQ(vcl::FormatDateTime("hh:nn", Now()).Bytes(),
                      vcl::FormatDateTime("hh:nn", c.rules.ToLocalTime(vcl::TDateTime(notice))).Bytes());
        });
        Sim().AtUniversal(vcl::TDateTime(notice + Hour + Day - 1000), [&] { EXPECT_FALSE(AlertOpen()); });
        Sim().AtUniversal(vcl::TDateTime(notice + Hour + Day + 3100), [&] {
            EXPECT_EQ(AlertText(), "あと10分でバスがでるよ");
            StopAt(Sim().Clock());
        });
        Run(vcl::TDateTime(c.rules.ToLocalTime(vcl::TDateTime(notice + Hour + Day)).LocalMs() + 60'000));
        EXPECT_EQ(QuestionBeeps(), 2);
        Program.reset();
    }
}
