#include "platform/SysUtils.h"

#include "platform/Backend.h"

#include <cctype>
#include <cstdio>

namespace vcl {

namespace {

AnsiString ReplaceFirst(AnsiString text, std::string_view what, const AnsiString& with)
{
    std::string bytes = text.Bytes();
    if (auto at = bytes.find(what); at != std::string::npos)
        bytes.replace(at, what.size(), with.Bytes());
    return AnsiString(std::move(bytes));
}

// Days from 1970-01-01 to a civil date, and back (proleptic Gregorian).
std::int64_t DaysFromCivil(int y, int m, int d)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

void AppendNumber(std::string& out, int value, int width)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, value);
    out += buf;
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
    std::int64_t days = FMs >= 0 ? FMs / 86400000 : -((-FMs + 86399999) / 86400000);
    std::int64_t msOfDay = FMs - days * 86400000;
    Parts p{};
    CivilFromDays(days, p.Year, p.Month, p.Day);
    p.Hour = static_cast<int>(msOfDay / 3600000);
    p.Minute = static_cast<int>(msOfDay / 60000 % 60);
    p.Second = static_cast<int>(msOfDay / 1000 % 60);
    p.Millisecond = static_cast<int>(msOfDay % 1000);
    return p;
}

TDateTime TDateTime::Encode(int year, int month, int day, int hour, int minute, int second, int ms)
{
    return TDateTime(DaysFromCivil(year, month, day) * 86400000 + hour * 3600000LL + minute * 60000LL +
                     second * 1000LL + ms);
}

TDateTime Now() { return CurrentBackend().LocalNow(); }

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
            size_t end = f.find(c, i + 1);
            if (end == std::string::npos)
                end = f.size();
            out.append(f, i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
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
            run = std::min<size_t>(run, 2);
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
