#include "main/Countdown.h"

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
