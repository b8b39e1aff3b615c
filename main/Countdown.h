// What a tick of the main window's timer does, from four inputs alone,
// what acknowledging the alert does to the alarm, and the departures the
// minutes are counted to.
//
// The countdown compares moments, not minutes of a day: a moment is a whole
// minute of the local clock counted from 1970-01-01 00:00, so a sleep, a
// clock set forward or back, or midnight between two ticks changes nothing
// about which departure is meant. A departure minute counts from the
// midnight of its day, and one of a day's end or later (24:00 to 47:59, as
// timetables write departures after midnight) from the next midnight. A
// departure chosen from the list leaves every day; the test button's
// leaves once, on the day it was pressed.
#pragma once

#include <climits>

enum class TickAction {
    OpenAlert,     // construct the alert and show it modally
    Rearm,         // the departure is behind: arm the alarm again
    Rewrite,       // count the open alert's minutes down
    MarkDeparted,  // the departure has come or gone: the open alert reports it
    None,
};

TickAction DecideTick(bool AlertExists, int MinutesLeft, int NoticeMinutes, int AlarmArmed);

// Whether acknowledging the alert with MinutesLeft to go disarms the
// alarm: only between the notice minute and the departure minute, both
// included. An alert acknowledged at any other time (after the departure,
// or with the clock set back before its notice minute) leaves the alarm
// armed, so the next notice minute opens a new one.
bool AcknowledgementDisarms(int MinutesLeft, int NoticeMinutes);

using Moment = long long;
constexpr int MinutesPerDay = 24 * 60;
// No departure at all: a departure minute outside 00:00 to 47:59 names none.
// It counts as long gone, so it never opens an alert and never keeps the
// alarm disarmed.
constexpr Moment NoDeparture = LLONG_MIN;
// The departure day of a departure that leaves every day.
constexpr long long EveryDay = LLONG_MIN;

// The moment of a clock reading in milliseconds, and the day it falls on.
Moment MomentOfMs(long long LocalMs);
long long DayOf(Moment At);

// The first departure at Now or later, for a departure minute that counts
// from the midnight of DepartDay, or of every day; NoDeparture if there is
// none (a one-off departure that has gone, a minute that names no time).
Moment NextDeparture(Moment Now, int DepartMinute, long long DepartDay);

// The departure an alert opened for Opened is about at Now: that one, or,
// for a departure that leaves every day, the latest one whose notice minute
// has come (an alert left open takes up the next day's countdown).
Moment AlertDeparture(Moment Opened, Moment Now, int NoticeMinutes, bool Daily);

// Whole minutes from Now to Then, held within an int.
int MinutesBetween(Moment Now, Moment Then);
