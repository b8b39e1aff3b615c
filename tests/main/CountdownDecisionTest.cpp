// The tick's decision, apart from any window.
#include "main/Countdown.h"

#include <gtest/gtest.h>

namespace {

// Each row is a full input, and the result depends on where left stands against zero and notice.
// Without an alert, left equal to notice opens one only when armed, and a negative left rearms
// only when disarmed. With an alert open, left strictly between 0 and notice rewrites it, zero or
// less marks the departure, and anything from notice upwards, such as 10 of 10 or 1400 of 10, does
// nothing.
TEST(DecideTick, FirstMatchingRowWins)
{
    using A = TickAction;
    // left is the minutes until the departure, negative once it has passed. armed is an int
    // because the program's own flag is compared as 0 or 1.
    struct Case {
        bool alert;
        int left, notice, armed;
        A action;
    } cases[] = {
        // No alert.
        {false, 10, 10, 1, A::OpenAlert},
        {false, 10, 10, 0, A::None},      // acknowledged in the notice minute
        {false, 11, 10, 1, A::None},
        {false, 9, 10, 1, A::None},       // woke up inside the countdown: too late
        {false, -1, 10, 0, A::Rearm},     // the departure minute is behind
        {false, -1, 10, 1, A::None},
        {false, 0, 10, 0, A::None},       // departure minute itself: not yet
        {false, 0, 0, 1, A::OpenAlert},   // no notice time: the test button's minute
        {false, -600, 0, 0, A::Rearm},
        // An alert is open.
        {true, 9, 10, 0, A::Rewrite},
        {true, 1, 10, 0, A::Rewrite},
        {true, 10, 10, 0, A::None},       // the rest of the opening minute
        {true, 0, 10, 0, A::MarkDeparted},
        {true, -1, 10, 0, A::MarkDeparted},  // no tick came in the departure minute
        {true, -90, 10, 1, A::MarkDeparted},
        {true, -1439, 10, 0, A::MarkDeparted},
        {true, 1400, 10, 0, A::None},
        {true, 0, 1, 1, A::MarkDeparted},
        {true, 0, 0, 1, A::MarkDeparted},
        {true, 1, 1, 0, A::None},         // notice of one minute is never rewritten
    };
    // EXPECT_EQ does not stop the loop, so the streamed inputs are what tells the failing rows
    // apart.
    for (const Case& c : cases)
        EXPECT_EQ(DecideTick(c.alert, c.left, c.notice, c.armed), c.action)
            << "alert " << c.alert << " left " << c.left << " notice " << c.notice << " armed " << c.armed;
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

// Moments of a day: day 20000 (2024-10-04) at hh:mm, or `day` days on.
Moment At(int hour, int minute, long long day = 20000) { return day * MinutesPerDay + hour * 60 + minute; }

// Milliseconds round down, not towards zero: -1 ms belongs to minute -1 and -60'001 ms to minute
// -2. Plain integer division would give 0 and -1, making the minute around the epoch twice as
// long.
TEST(Moments, AreWholeMinutesAlsoBeforeNineteenSeventy)
{
    EXPECT_EQ(MomentOfMs(0), 0);
    EXPECT_EQ(MomentOfMs(59'999), 0);
    EXPECT_EQ(MomentOfMs(60'000), 1);
    EXPECT_EQ(MomentOfMs(-1), -1);
    EXPECT_EQ(MomentOfMs(-60'000), -1);
    EXPECT_EQ(MomentOfMs(-60'001), -2);
    EXPECT_EQ(DayOf(At(23, 59)), 20000);
    EXPECT_EQ(DayOf(-1), -1);
    EXPECT_EQ(MinutesBetween(At(7, 35), At(7, 45)), 10);
    EXPECT_EQ(MinutesBetween(At(7, 50), At(7, 45)), -5);
    // No departure reads as one infinitely far behind, so callers that test for a negative left
    // need no special case.
    EXPECT_EQ(MinutesBetween(0, NoDeparture), INT_MIN);
    // 2^40 minutes does not fit an int; the difference is clamped instead of wrapping to a wrong
    // sign.
    EXPECT_EQ(MinutesBetween(0, 1LL << 40), INT_MAX);
}

// departMinute counts from a day's midnight and may run past 1440, so an occurrence can belong to
// the day before. 47:59 is minute 2879: counted from yesterday's midnight it falls today at 23:59,
// still ahead at 22:00, and so wins over tomorrow's.
TEST(NextDeparture, CountsFromMidnightAndPastItForMinutesOfADaysEnd)
{
    // departDay is EveryDay for a daily trip, or the one day whose midnight departMinute counts
    // from. With day 20000, minute 1449 is 00:09 on day 20001 and, once gone, has no successor.
    struct Case {
        const char* what;
        Moment now;
        int departMinute;
        long long departDay;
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
        {"the test button at 23:58", At(23, 58), 1449, 20000, At(0, 9, 20001)},
        {"the test button's, gone", At(0, 10, 20001), 1449, 20000, NoDeparture},
        {"the test button's, the day after", At(23, 59, 20001), 1449, 20000, NoDeparture},
        {"before 1970", At(7, 30, -3), 7 * 60 + 45, EveryDay, At(7, 45, -3)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextDeparture(c.now, c.departMinute, c.departDay), c.next) << c.what;
}

// The switch to the next day's departure comes exactly at its notice minute: at 07:34 eleven
// minutes are left and the old departure stands, at 07:35 ten are left and the new one is taken.
TEST(AlertDeparture, AnAlertLeftOpenTakesUpTheNextDaysCountdown)
{
    // This is the departure the alert was opened for, not the minute in which it appeared.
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
        EXPECT_EQ(AlertDeparture(opened, c.now, 10, c.daily), c.departure) << c.what;
}

}  // namespace
