// The tick's decision, apart from any window.
#include "main/Countdown.h"

#include <gtest/gtest.h>

namespace {

TEST(DecideTick, FirstMatchingRowWins)
{
    using A = TickAction;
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
    for (const Case& c : cases)
        EXPECT_EQ(DecideTick(c.alert, c.left, c.notice, c.armed), c.action)
            << "alert " << c.alert << " left " << c.left << " notice " << c.notice << " armed " << c.armed;
}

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

}  // namespace
