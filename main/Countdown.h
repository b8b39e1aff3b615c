// What a tick of the main window's timer does, from four inputs alone,
// and what acknowledging the alert does to the alarm. Minutes are the
// program's own arithmetic: the departure minute less the minute of the
// clock, on the same day's count (see MinuteOfDay in main/Unit1.h).
#pragma once

enum class TickAction {
    OpenAlert,     // construct the alert and show it modally
    Rearm,         // the departure minute is behind: arm the alarm again
    Rewrite,       // count the open alert's minutes down
    MarkDeparted,  // the departure minute has come or gone: the open alert reports it
    None,
};

TickAction DecideTick(bool AlertExists, int MinutesLeft, int NoticeMinutes, int AlarmArmed);

// Whether acknowledging the alert with MinutesLeft to go disarms the
// alarm: only between the notice minute and the departure minute, both
// included. An alert acknowledged at any other time (left open overnight
// and answered the next morning, or after the departure) leaves the alarm
// armed, so the next notice minute opens a new one.
bool AcknowledgementDisarms(int MinutesLeft, int NoticeMinutes);
