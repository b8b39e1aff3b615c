// What a tick of the main window's timer does, from its inputs alone,
// what acknowledging the alert does to the alarm, and the departures the
// minutes are counted to.
//
// The countdown compares moments, not minutes of a day: a moment is a whole
// minute of real time, counted on UTC from 1970-01-01 00:00, so a sleep, a
// clock set forward or back, midnight, or a change to or from summer time
// between two ticks changes nothing about which departure is meant, and
// the minutes left are the minutes truly left. A departure is a minute of
// the local clock: one of a day counts from the midnight of its day, and
// one of a day's end or later (24:00 to 47:59, as timetables write
// departures after midnight) from the next midnight; its moment is the
// first at which the local clock shows it (TTimeZone's reading: an hour
// the clock repeats holds the departure once, an hour it skips holds it
// where the clock would have shown it). A departure chosen from the list
// leaves every day; the test button's leaves once, at a moment of its own.
#pragma once

#include "platform/SysUtils.h"

#include <climits>

enum class TickAction {
    OpenAlert,     // construct the alert and show it modally
    Rearm,         // the departure is behind: arm the alarm again
    Rewrite,       // count the open alert's minutes down
    MarkDeparted,  // the departure has come or gone: the open alert reports it
    None,
};

// MinutesLeftBefore: the minutes the tick before had left to the same
// departure (MinutesLeft when there was none). An armed alarm opens the
// alert in the notice minute, and also on the first tick after the clock
// passed over it unseen -- the tick before had more minutes left than the
// notice, this one fewer, and the departure is still ahead (a sleep, the
// clock set forward) -- with the minutes truly left.
TickAction DecideTick(bool AlertExists, int MinutesLeft, int NoticeMinutes, int AlarmArmed, int MinutesLeftBefore);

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
// The one-off departure of a departure that leaves every day.
constexpr Moment EveryDay = LLONG_MIN;

// The moment of an instant of UTC, and the day a local time falls on.
Moment MomentOf(vcl::TDateTime Universal);
long long DayOf(vcl::TDateTime Local);

// The moment of departure minute DepartMinute of local day Day (past its
// midnight for a minute of 24:00 or later).
Moment DepartureOn(long long Day, int DepartMinute, const vcl::TTimeZone& Zone);

// The first departure at Now (UTC) or later: the one-off DepartOnce, or
// DepartMinute of every day; NoDeparture if there is none (a one-off
// departure that has gone, a minute that names no time).
Moment NextDeparture(vcl::TDateTime Now, int DepartMinute, Moment DepartOnce, const vcl::TTimeZone& Zone);

// The departure an alert opened for Opened is about at Now (UTC): that one,
// or, for DepartMinute of every day, the latest one whose notice minute has
// come (an alert left open takes up the next day's countdown).
Moment AlertDeparture(Moment Opened, vcl::TDateTime Now, int NoticeMinutes, int DepartMinute, bool Daily,
                      const vcl::TTimeZone& Zone);

// Whole minutes from Now to Then, held within an int.
int MinutesBetween(Moment Now, Moment Then);
