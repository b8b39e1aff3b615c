// The tick's decision, apart from any window.
#include "main/Countdown.h"
#include "tests/support/SimProgram.h"

#include <gtest/gtest.h>

namespace {

TEST(DecideTick, FirstMatchingRowWins)
{
    using A = TickAction;
    struct Case {
        bool alert;
        int left, notice, armed, before;
        A action;
    } cases[] = {
        // No alert.
        {false, 10, 10, 1, 10, A::OpenAlert},
        {false, 10, 10, 1, 11, A::OpenAlert},
        {false, 10, 10, 0, 11, A::None},      // acknowledged in the notice minute
        {false, 11, 10, 1, 11, A::None},
        {false, 9, 10, 1, 10, A::None},       // a time chosen inside the countdown: too late
        {false, 9, 10, 1, 9, A::None},
        {false, -1, 10, 0, 0, A::Rearm},      // the departure minute is behind
        {false, -1, 10, 1, 0, A::None},
        {false, 0, 10, 0, 1, A::None},        // departure minute itself: not yet
        {false, 0, 0, 1, 1, A::OpenAlert},    // no notice time: the test button's minute
        {false, -600, 0, 0, -599, A::Rearm},
        // The clock passed over the notice minute between the two ticks.
        {false, 7, 10, 1, 15, A::OpenAlert},  // asleep from 07:30 to 07:38
        {false, 1, 10, 1, 11, A::OpenAlert},
        {false, 9, 10, 1, 1440, A::OpenAlert},  // a night's sleep
        {false, 7, 10, 0, 15, A::None},       // disarmed
        {false, 0, 10, 1, 15, A::None},       // woke in the departure minute: gone
        {false, -3, 10, 1, 15, A::None},
        {false, 7, 10, 1, 3, A::None},        // the clock set back into the countdown
        {false, 4, 5, 1, INT_MAX, A::OpenAlert},
        // An alert is open.
        {true, 9, 10, 0, 10, A::Rewrite},
        {true, 1, 10, 0, 2, A::Rewrite},
        {true, 10, 10, 0, 10, A::None},       // the rest of the opening minute
        {true, 0, 10, 0, 1, A::MarkDeparted},
        {true, -1, 10, 0, 0, A::MarkDeparted},  // no tick came in the departure minute
        {true, -90, 10, 1, -89, A::MarkDeparted},
        {true, -1439, 10, 0, -1438, A::MarkDeparted},
        {true, 1400, 10, 0, 1401, A::None},
        {true, 0, 1, 1, 1, A::MarkDeparted},
        {true, 0, 0, 1, 1, A::MarkDeparted},
        {true, 1, 1, 0, 1, A::None},          // notice of one minute is never rewritten
        {true, 7, 10, 0, 15, A::Rewrite},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecideTick(c.alert, c.left, c.notice, c.armed, c.before), c.action)
            << "alert " << c.alert << " left " << c.left << " notice " << c.notice << " armed " << c.armed
            << " before " << c.before;
}

// The range is closed at both ends: 0 <= left <= notice. Disarming earlier, say at 465 minutes
// left with a notice of 10, would silence the coming alert, since DecideTick answers None for a
// disarmed notice minute.
TEST(AcknowledgementDisarms, OnlyFromTheNoticeMinuteToTheDeparture)
{
    struct Case {
        int left, notice;
        bool disarms;
    } cases[] = {
        {10, 10, true},    // in the notice minute
        {4, 10, true},
        {0, 10, true},     // in the departure minute
        {-1, 10, false},   // after the departure
        {-700, 10, false},
        {11, 10, false},   // before the notice minute: the next morning
        {465, 10, false},
        {1, 1, true},
        {2, 1, false},
        {0, 0, true},      // no notice time
    };
    for (const Case& c : cases)
        EXPECT_EQ(AcknowledgementDisarms(c.left, c.notice), c.disarms) << "left " << c.left << " notice " << c.notice;
}

// Moments of a day in a zone on UTC: day 20000 (2024-10-04) at hh:mm, or
// `day` days on.
Moment At(int hour, int minute, long long day = 20000) { return day * MinutesPerDay + hour * 60 + minute; }
vcl::TDateTime Instant(Moment at) { return vcl::TDateTime(at * 60'000); }
const vcl::SimZone Utc;

TEST(Moments, AreWholeMinutesAlsoBeforeNineteenSeventy)
{
    EXPECT_EQ(MomentOf(vcl::TDateTime(0)), 0);
    EXPECT_EQ(MomentOf(vcl::TDateTime(59'999)), 0);
    EXPECT_EQ(MomentOf(vcl::TDateTime(60'000)), 1);
    EXPECT_EQ(MomentOf(vcl::TDateTime(-1)), -1);
    EXPECT_EQ(MomentOf(vcl::TDateTime(-60'000)), -1);
    EXPECT_EQ(MomentOf(vcl::TDateTime(-60'001)), -2);
    EXPECT_EQ(DayOf(Instant(At(23, 59))), 20000);
    EXPECT_EQ(DayOf(vcl::TDateTime(-1)), -1);
    EXPECT_EQ(MinutesBetween(At(7, 35), At(7, 45)), 10);
    EXPECT_EQ(MinutesBetween(At(7, 50), At(7, 45)), -5);
    EXPECT_EQ(MinutesBetween(0, NoDeparture), INT_MIN);
    EXPECT_EQ(MinutesBetween(0, 1LL << 40), INT_MAX);
}

TEST(NextDeparture, CountsFromMidnightAndPastItForMinutesOfADaysEnd)
{
    struct Case {
        const char* what;
        Moment now;
        int departMinute;
        Moment departOnce;
        Moment next;
    } cases[] = {
        {"later today", At(7, 30), 7 * 60 + 45, EveryDay, At(7, 45)},
        {"this minute", At(7, 45), 7 * 60 + 45, EveryDay, At(7, 45)},
        {"gone today: tomorrow", At(7, 46), 7 * 60 + 45, EveryDay, At(7, 45, 20001)},
        {"00:05 seen the evening before", At(23, 55), 5, EveryDay, At(0, 5, 20001)},
        {"24:00", At(23, 50), 24 * 60, EveryDay, At(0, 0, 20001)},
        {"24:00 seen at midnight", At(0, 0), 24 * 60, EveryDay, At(0, 0)},
        {"25:10 in the evening", At(22, 0), 25 * 60 + 10, EveryDay, At(1, 10, 20001)},
        {"47:59", At(22, 0), 48 * 60 - 1, EveryDay, At(23, 59)},
        {"48:00 names no time", At(22, 0), 48 * 60, EveryDay, NoDeparture},
        {"a negative minute names none", At(22, 0), -1, EveryDay, NoDeparture},
        {"the test button at 23:58", At(23, 58), 1449, At(0, 9, 20001), At(0, 9, 20001)},
        {"the test button's, gone", At(0, 10, 20001), 1449, At(0, 9, 20001), NoDeparture},
        {"the test button's, the day after", At(23, 59, 20001), 1449, At(0, 9, 20001), NoDeparture},
        {"before 1970", At(7, 30, -3), 7 * 60 + 45, EveryDay, At(7, 45, -3)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextDeparture(Instant(c.now), c.departMinute, c.departOnce, Utc), c.next) << c.what;
}

// The nights the clocks change: a departure is the first moment the local
// clock shows it, and the minutes to it are real minutes.
TEST(NextDeparture, OnTheNightsTheClocksChangeIsTheFirstShowingOfItsTime)
{
    using vcl::TDateTime;
    const vcl::SimZone berlin = testing_support::Berlin2027(), newYork = testing_support::NewYork2027();
    auto utc = [](int month, int day, int hour, int minute) {
        return MomentOf(TDateTime::Encode(2027, month, day, hour, minute));
    };
    struct Case {
        const char* what;
        const vcl::TTimeZone& zone;
        Moment now;  // UTC
        int departMinute;
        Moment next;  // UTC
    } cases[] = {
        // Berlin, 28 March: 02:00 CET becomes 03:00 CEST.
        {"03:05 after the skipped hour", berlin, utc(3, 28, 0, 50), 3 * 60 + 5, utc(3, 28, 1, 5)},
        {"02:30, skipped: where the clock would have shown it", berlin, utc(3, 28, 0, 50), 2 * 60 + 30,
         utc(3, 28, 1, 30)},
        {"01:55 before it", berlin, utc(3, 28, 0, 50), 60 + 55, utc(3, 28, 0, 55)},
        // Berlin, 31 October: 03:00 CEST becomes 02:00 CET.
        {"02:30 in the repeated hour: its first showing", berlin, utc(10, 31, 0, 10), 2 * 60 + 30, utc(10, 31, 0, 30)},
        {"02:30 when the clock repeats it: tomorrow's", berlin, utc(10, 31, 1, 20), 2 * 60 + 30, utc(11, 1, 1, 30)},
        {"03:05 after the repeated hour", berlin, utc(10, 31, 0, 50), 3 * 60 + 5, utc(10, 31, 2, 5)},
        // New York, 7 November: 02:00 EDT becomes 01:00 EST.
        {"01:30 in the repeated hour", newYork, utc(11, 7, 5, 10), 60 + 30, utc(11, 7, 5, 30)},
        {"01:30 repeated: tomorrow's", newYork, utc(11, 7, 6, 20), 60 + 30, utc(11, 8, 6, 30)},
        // New York, 14 March: 02:00 EST becomes 03:00 EDT.
        {"02:30, skipped", newYork, utc(3, 14, 6, 50), 2 * 60 + 30, utc(3, 14, 7, 30)},
        {"03:05 after the skipped hour", newYork, utc(3, 14, 6, 50), 3 * 60 + 5, utc(3, 14, 7, 5)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextDeparture(Instant(c.now), c.departMinute, EveryDay, c.zone), c.next) << c.what;
}

TEST(AlertDeparture, AnAlertLeftOpenTakesUpTheNextDaysCountdown)
{
    const Moment opened = At(7, 45);
    struct Case {
        const char* what;
        Moment now;
        bool daily;
        Moment departure;
    } cases[] = {
        {"in its countdown", At(7, 40), true, At(7, 45)},
        {"gone", At(7, 50), true, At(7, 45)},
        {"the next morning, before the notice minute", At(7, 34, 20001), true, At(7, 45)},
        {"the next day's notice minute", At(7, 35, 20001), true, At(7, 45, 20001)},
        {"a week on", At(7, 40, 20007), true, At(7, 45, 20007)},
        {"the clock set back", At(6, 0), true, At(7, 45)},
        {"a test departure leaves once", At(7, 40, 20001), false, At(7, 45)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AlertDeparture(opened, Instant(c.now), 10, 7 * 60 + 45, c.daily, Utc), c.departure) << c.what;
}

}  // namespace
