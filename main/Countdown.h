// What a tick of the main window's timer does, from four inputs alone.
#pragma once

enum class TickAction {
    OpenAlert,     // construct the alert and show it modally
    Rearm,         // the departure minute is behind: arm the alarm again
    Rewrite,       // count the open alert's minutes down
    MarkDeparted,  // the departure minute has come or gone: the open alert reports it
    None,
};

TickAction DecideTick(bool AlertExists, int MinutesLeft, int NoticeMinutes, int AlarmArmed);
