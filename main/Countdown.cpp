#include "main/Countdown.h"

#include <algorithm>

TickAction DecideTick(bool AlertExists, int MinutesLeft, int NoticeMinutes, int AlarmArmed, int MinutesLeftBefore)
{
    if (!AlertExists) {
        const bool passedUnseen = MinutesLeftBefore > NoticeMinutes && 0 < MinutesLeft && MinutesLeft < NoticeMinutes;
        if ((MinutesLeft == NoticeMinutes || passedUnseen) && AlarmArmed == 1)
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

constexpr long long MsPerMinute = 60'000;

// Division rounded down, also for moments before 1970.
long long FloorDivide(long long value, long long divisor)
{
    const long long quotient = value / divisor;
    return quotient * divisor > value ? quotient - 1 : quotient;
}

bool NamesATime(int DepartMinute) { return 0 <= DepartMinute && DepartMinute < 2 * MinutesPerDay; }

}  // namespace

Moment MomentOf(vcl::TDateTime Universal) { return FloorDivide(Universal.LocalMs(), MsPerMinute); }

long long DayOf(vcl::TDateTime Local) { return FloorDivide(Local.LocalMs(), MsPerMinute * MinutesPerDay); }

Moment DepartureOn(long long Day, int DepartMinute, const vcl::TTimeZone& Zone)
{
    const long long localMinute = Day * MinutesPerDay + DepartMinute;
    return MomentOf(Zone.ToUniversalTime(vcl::TDateTime(localMinute * MsPerMinute)));
}

Moment NextDeparture(vcl::TDateTime Now, int DepartMinute, Moment DepartOnce, const vcl::TTimeZone& Zone)
{
    const Moment now = MomentOf(Now);
    if (DepartOnce != EveryDay)
        return DepartOnce >= now ? DepartOnce : NoDeparture;
    if (!NamesATime(DepartMinute))
        return NoDeparture;
    // Today's, or else tomorrow's, which is after the coming midnight.
    const long long today = DayOf(Zone.ToLocalTime(Now));
    const Moment first = DepartureOn(today, DepartMinute % MinutesPerDay, Zone);
    return first >= now ? first : DepartureOn(today + 1, DepartMinute % MinutesPerDay, Zone);
}

Moment AlertDeparture(Moment Opened, vcl::TDateTime Now, int NoticeMinutes, int DepartMinute, bool Daily,
                      const vcl::TTimeZone& Zone)
{
    if (!Daily || !NamesATime(DepartMinute))
        return Opened;
    // The notice minute of tomorrow's departure may be tonight's; the
    // departure of the day before always has its notice minute behind.
    const Moment now = MomentOf(Now);
    const long long today = DayOf(Zone.ToLocalTime(Now));
    for (long long day = today + 1; day >= today - 1; --day) {
        const Moment departure = DepartureOn(day, DepartMinute % MinutesPerDay, Zone);
        if (departure - NoticeMinutes <= now)
            return std::max(departure, Opened);
    }
    return Opened;
}

int MinutesBetween(Moment Now, Moment Then)
{
    if (Then == NoDeparture)
        return INT_MIN;
    // Moments of years 1 to 9999 are far from overflowing a long long.
    return static_cast<int>(std::clamp<long long>(Then - Now, INT_MIN, INT_MAX));
}
