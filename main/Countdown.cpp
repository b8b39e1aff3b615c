#include "main/Countdown.h"

#include <algorithm>

TickAction DecideTick(bool AlertExists, int MinutesLeft, int NoticeMinutes, int AlarmArmed)
{
    if (!AlertExists) {
        if (MinutesLeft == NoticeMinutes && AlarmArmed == 1)
            return TickAction::OpenAlert;
        if (MinutesLeft < 0 && AlarmArmed == 0)
            return TickAction::Rearm;
        return TickAction::None;
    }
    if (0 < MinutesLeft && MinutesLeft < NoticeMinutes)
        return TickAction::Rewrite;
    // Also past the departure minute: a tick may never have come in it
    // (the machine slept, the clock was set forward).
    if (MinutesLeft <= 0)
        return TickAction::MarkDeparted;
    return TickAction::None;
}

bool AcknowledgementDisarms(int MinutesLeft, int NoticeMinutes)
{
    return 0 <= MinutesLeft && MinutesLeft <= NoticeMinutes;
}

namespace {

// Division rounded down, also for moments before 1970.
long long FloorDivide(long long value, long long divisor)
{
    const long long quotient = value / divisor;
    return quotient * divisor > value ? quotient - 1 : quotient;
}

}  // namespace

Moment MomentOfMs(long long LocalMs) { return FloorDivide(LocalMs, 60'000); }

long long DayOf(Moment At) { return FloorDivide(At, MinutesPerDay); }

Moment NextDeparture(Moment Now, int DepartMinute, long long DepartDay)
{
    if (DepartMinute < 0 || DepartMinute >= 2 * MinutesPerDay)
        return NoDeparture;
    if (DepartDay != EveryDay) {
        const Moment once = DepartDay * MinutesPerDay + DepartMinute;
        return once >= Now ? once : NoDeparture;
    }
    const Moment today = DayOf(Now) * MinutesPerDay + DepartMinute % MinutesPerDay;
    return today >= Now ? today : today + MinutesPerDay;
}

Moment AlertDeparture(Moment Opened, Moment Now, int NoticeMinutes, bool Daily)
{
    const Moment notice = Opened - NoticeMinutes;
    if (!Daily || Now < notice + MinutesPerDay)
        return Opened;
    return Opened + FloorDivide(Now - notice, MinutesPerDay) * MinutesPerDay;
}

int MinutesBetween(Moment Now, Moment Then)
{
    if (Then == NoDeparture)
        return INT_MIN;
    // Moments of years 1 to 9999 are far from overflowing a long long.
    return static_cast<int>(std::clamp<long long>(Then - Now, INT_MIN, INT_MAX));
}
