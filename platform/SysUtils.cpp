/*
 * Turns millisecond counts into calendar fields and text, and converts between UTC and local time;
 * it also builds the texts of three exceptions. FormatDateTime splits its value with Decode first,
 * so a date out of range raises EConvertError before any text is made. The current times and the
 * local zone's offset are asked of the current backend at each call, never stored here.
 * ToUniversalTime needs nothing but GetUtcOffsetMs, so it works for any zone class that supplies
 * it.
 */
#include "platform/SysUtils.h"

#include "platform/Backend.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <iterator>
#include <optional>

namespace vcl {

namespace {

AnsiString ReplaceFirst(AnsiString text, std::string_view what, const AnsiString& with)
{
    std::string bytes = text.Bytes();
    // Text without `what` comes back unchanged. The inserted name is not searched again, so a file
    // name holding "%s" stays whole.
    if (auto at = bytes.find(what); at != std::string::npos)
        bytes.replace(at, what.size(), with.Bytes());
    return AnsiString(std::move(bytes));
}

// The number in decimal, zero-filled to `width` characters, as "%0*d"
// does; the clock line is written every tick.
void AppendNumber(std::string& out, int value, int width)
{
    char digits[16];
    const std::string_view number(digits, std::to_chars(digits, std::end(digits), value).ptr);
    const bool negative = value < 0;
    if (negative)
        out += '-';
    // The width counts the sign: -5 in width 3 is "-", one zero, "5". A number longer than the
    // width is written in full.
    out.append(static_cast<size_t>(std::max<std::ptrdiff_t>(width - std::ssize(number), 0)), '0');
    out.append(number.substr(negative));
}

}  // namespace

EFOpenError::EFOpenError(const AnsiString& fileName)
    : Exception(ReplaceFirst(SJ("ﾌｧｲﾙ %s は開けません"), "%s", fileName))
{
}

EStringListError::EStringListError() : Exception(SJ("行を挿入できません")) {}

EOutOfResources::EOutOfResources() : Exception(SJ("ﾀｲﾏｰを取得できません")) {}

TDateTime::Parts TDateTime::Decode() const
{
    using namespace std::chrono;
    constexpr auto msOf = [](sys_days day) { return duration_cast<milliseconds>(day.time_since_epoch()).count(); };
    constexpr std::int64_t first = msOf(std::chrono::year(1) / 1 / 1);
    constexpr std::int64_t end = msOf(std::chrono::year(10000) / 1 / 1);
    if (FMs < first || FMs >= end)
        throw EConvertError();
    const milliseconds since{FMs};
    // floor, not truncation, keeps the time of day non-negative before 1970: -1 ms falls on
    // 1969-12-31 at 23:59:59.999.
    const sys_days day = floor<days>(sys_time<milliseconds>(since));
    const year_month_day date(day);
    const hh_mm_ss<milliseconds> time(since - day.time_since_epoch());
    return {static_cast<int>(date.year()),
            static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day())),
            static_cast<int>(time.hours().count()),
            static_cast<int>(time.minutes().count()),
            static_cast<int>(time.seconds().count()),
            static_cast<int>(time.subseconds().count())};
}

TDateTime TDateTime::Encode(int year, int month, int day, int hour, int minute, int second, int ms)
{
    using namespace std::chrono;
    const sys_days date = std::chrono::year(year) / month / day;
    // The time parts are summed as durations, so they carry: hour 24 is 00:00 of the next day.
    const milliseconds time = hours(hour) + minutes(minute) + seconds(second) + milliseconds(ms);
    return TDateTime((date.time_since_epoch() + time).count());
}

TDateTime Now() { return TDateTime(CurrentBackend().Events().LocalMs()); }

TDateTime NowUTC() { return TDateTime(CurrentBackend().Events().UtcMs()); }

namespace {

class BackendZone final : public TTimeZone {
public:
    std::int64_t GetUtcOffsetMs(TDateTime universal) const override
    {
        // LocalMs only hands over the bare count, which here is on UTC's clock.
        return CurrentBackend().Events().UtcOffsetMs(universal.LocalMs());
    }
};

}  // namespace

const TTimeZone& TTimeZone::Local()
{
    static const BackendZone zone;
    return zone;
}

TDateTime TTimeZone::ToLocalTime(TDateTime universal) const
{
    return TDateTime(universal.LocalMs() + GetUtcOffsetMs(universal));
}

TDateTime TTimeZone::ToUniversalTime(TDateTime local) const
{
    // No zone is more than a day from UTC, and none changes its offset
    // twice in two days: the offsets a day before and a day after are the
    // two that may show this wall time.
    constexpr std::int64_t Day = 86'400'000;
    const std::int64_t wall = local.LocalMs();
    const std::int64_t before = GetUtcOffsetMs(TDateTime(wall - Day));
    const std::int64_t after = GetUtcOffsetMs(TDateTime(wall + Day));
    // Stays empty when neither offset fits. Going from +1h to +2h at 01:00 UTC, wall time 02:30
    // gives 01:30 and 00:30 UTC, and neither has the offset that led to it; the result is 02:30 -
    // 1h = 01:30 UTC, shown as 03:30.
    std::optional<std::int64_t> first;
    for (const std::int64_t offset : {before, after}) {
        const std::int64_t universal = wall - offset;
        // When both fit, the earlier instant wins: going from +2h to +1h at 01:00 UTC, wall time
        // 02:30 is 00:30 or 01:30 UTC, and 00:30 is kept.
        if (GetUtcOffsetMs(TDateTime(universal)) == offset && (!first || universal < *first))
            first = universal;
    }
    // Skipped: the clock would have shown it this long after the offset
    // before the skip.
    return TDateTime(first.value_or(wall - before));
}

AnsiString FormatDateTime(const AnsiString& pattern, TDateTime value)
{
    const TDateTime::Parts p = value.Decode();
    const std::string& f = pattern.Bytes();
    std::string out;
    bool lastWasHour = false;
    size_t i = 0;
    while (i < f.size()) {
        const char c = f[i];
        if (c == '\'' || c == '"') {
            // A quote left open runs to the end of the pattern.
            size_t end = f.find(c, i + 1);
            if (end == std::string::npos)
                end = f.size();
            out.append(f, i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        // A trail byte can equal an ASCII letter, so the pair is copied whole before letters are
        // looked at. Like quoted text, it leaves lastWasHour alone, so an 'm' after an hour and a
        // kanji still means minutes.
        if (IsCp932LeadByte(static_cast<unsigned char>(c)) && i + 1 < f.size()) {
            out.append(f, i, 2);
            i += 2;
            continue;
        }
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        size_t run = 1;
        while (i + run < f.size() && std::tolower(static_cast<unsigned char>(f[i + run])) == lower)
            ++run;
        switch (lower) {
        case 'y':
            run >= 3 ? AppendNumber(out, p.Year, 4) : AppendNumber(out, p.Year % 100, 2);
            break;
        case 'm':
            // The cap also shortens the step at the loop's end, so a longer run is read as several
            // fields: "mmm" in March is "mm" then "m", giving "033". Runs of 'y' and 'z' are
            // consumed whole.
            run = std::min<size_t>(run, 2);
            // In "yyyy/mm/dd hh:mm" the first "mm" is the month and the second the minutes, as the
            // ':' after the hour keeps lastWasHour set.
            AppendNumber(out, lastWasHour ? p.Minute : p.Month, static_cast<int>(run));
            break;
        case 'd':
            run = std::min<size_t>(run, 2);
            AppendNumber(out, p.Day, static_cast<int>(run));
            break;
        case 'h':
            run = std::min<size_t>(run, 2);
            AppendNumber(out, p.Hour, static_cast<int>(run));
            break;
        case 'n':
            run = std::min<size_t>(run, 2);
            AppendNumber(out, p.Minute, static_cast<int>(run));
            break;
        case 's':
            run = std::min<size_t>(run, 2);
            AppendNumber(out, p.Second, static_cast<int>(run));
            break;
        case 'z':
            run >= 3 ? AppendNumber(out, p.Millisecond, 3) : AppendNumber(out, p.Millisecond, 1);
            break;
        default:
            out.append(f, i, run);
            break;
        }
        // An 'm' means minutes when an hour came before it, quoted text
        // in between or not.
        if (lower == 'h')
            lastWasHour = true;
        else if (lower != ' ' && lower != ':' && lower != 'm')
            lastWasHour = false;
        i += run;
    }
    return AnsiString(std::move(out));
}

AnsiString IntToStr(int value) { return AnsiString(std::to_string(value)); }

}  // namespace vcl
