// Run-time basics: the exception classes, local date and time, formatting.
//
// Exception is the base of every error the layer raises; guards and the
// start-up catch it and its descendants only. EAbort is the silent one:
// guards drop it without a message. Messages are CP932 texts, taken from
// the layer's message table below so that every backend shows the same
// words.
#pragma once

#include "platform/AnsiString.h"

#include <cstdint>

namespace vcl {

class Exception {
public:
    explicit Exception(AnsiString message) : FMessage(std::move(message)) {}
    virtual ~Exception() = default;
    const AnsiString& Message() const { return FMessage; }

private:
    AnsiString FMessage;
};

class EAbort : public Exception {
public:
    EAbort() : Exception(AnsiString("Operation aborted")) {}
};

// A file that cannot be opened: "ﾌｧｲﾙ <name> は開けません".
class EFOpenError : public Exception {
public:
    explicit EFOpenError(const AnsiString& fileName);
};

// A list that refuses an item: "行を挿入できません".
class EStringListError : public Exception {
public:
    EStringListError();
};

// The window system refused a timer: "ﾀｲﾏｰを取得できません".
class EOutOfResources : public Exception {
public:
    EOutOfResources();
};

// An operation not allowed in the object's state.
class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};

// A class-testing conversion of an object that is not of that class.
class EInvalidCast : public Exception {
public:
    EInvalidCast() : Exception(AnsiString("Invalid class typecast")) {}
};

// A value that names no date or time of the years 1 to 9999.
class EConvertError : public Exception {
public:
    EConvertError() : Exception(AnsiString("Invalid date: outside the years 1 to 9999")) {}
};

// A form description that cannot be read; the message names file, line
// and word.
class EReadError : public Exception {
public:
    using Exception::Exception;
};

// A date and time, to the millisecond, as a count since 1970-01-01 00:00
// of a clock: the local wall clock unless said otherwise (NowUTC and the
// time zone's universal times count on UTC's). Exact: no floating point,
// so a minute boundary is never rounded across. Only the years 1 to 9999
// are dates: Decode, and so FormatDateTime, raises EConvertError for a
// value outside them.
class TDateTime {
public:
    constexpr TDateTime() = default;
    constexpr explicit TDateTime(std::int64_t localMs) : FMs(localMs) {}
    constexpr std::int64_t LocalMs() const { return FMs; }

    struct Parts {
        int Year, Month, Day, Hour, Minute, Second, Millisecond;
    };
    Parts Decode() const;
    static TDateTime Encode(int year, int month, int day, int hour, int minute, int second = 0, int ms = 0);

private:
    std::int64_t FMs = 0;
};

// The current local date and time, from the backend's clock.
TDateTime Now();
// The current date and time of UTC: unlike the local clock, it neither
// repeats nor skips an hour when the zone changes to or from summer time.
TDateTime NowUTC();

// A time zone: how far its wall clock stands from UTC at each instant.
// Local() is the zone of the backend's clock. A local time the clock
// shows twice (the hour repeated when summer time ends) is read as its
// first showing; one the clock skips (the hour put forward) is read with
// the offset in force before the skip, as the clock would have shown it
// had it not jumped.
class TTimeZone {
public:
    virtual ~TTimeZone() = default;
    static const TTimeZone& Local();
    // The wall clock minus UTC at the instant `universal`, in milliseconds.
    virtual std::int64_t GetUtcOffsetMs(TDateTime universal) const = 0;
    TDateTime ToLocalTime(TDateTime universal) const;
    TDateTime ToUniversalTime(TDateTime local) const;
};

// Formats by a pattern: quoted parts ('...' or "...") are copied; y yy yyyy,
// m mm (month, or minutes right after an hour), d dd, h hh, n nn, s ss, z zzz
// are replaced; ':' and '/' are the time and date separators (":" and "/").
AnsiString FormatDateTime(const AnsiString& pattern, TDateTime value);

AnsiString IntToStr(int value);

}  // namespace vcl
