// CP932 text at the edges, date-time formatting, and the component tree.
#include "platform/Classes.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

using namespace vcl;

namespace {

TEST(AnsiString, Cp932IsTheWindowsCodePage)
{
    // Bytes where CP932 and plain Shift_JIS part: wave dash, minus, circled 1.
    EXPECT_EQ(AnsiString("\x81\x60").ToUtf8(), "～");
    EXPECT_EQ(AnsiString("\x81\x7C").ToUtf8(), "－");
    EXPECT_EQ(AnsiString("\x87\x40").ToUtf8(), "①");
    // Half-width katakana take one byte each, so these four bytes are four characters, not two
    // double-byte pairs.
    EXPECT_EQ(AnsiString("\xCC\xA7\xB2\xD9").ToUtf8(), "ﾌｧｲﾙ");
    EXPECT_EQ(AnsiString::FromUtf8("①～バス").Bytes(), "\x87\x40\x81\x60\x83\x6F\x83\x58");
}

TEST(AnsiString, BadBytesBecomeReplacementCharactersNeverACrash)
{
    EXPECT_EQ(AnsiString("a\x83").ToUtf8(), "a\uFFFD");          // cut two-byte character
    EXPECT_EQ(AnsiString("\xA0" "b").ToUtf8(), "\uFFFD" "b");     // no such byte
    // 0x85 0x40 has the shape of a two-byte character but no mapping. The check asks only that a
    // U+FFFD appears, leaving open what becomes of the second byte.
    EXPECT_EQ(AnsiString("\x85\x40").ToUtf8().find("\uFFFD") != std::string::npos, true);
    // All 65,536 byte pairs, zero bytes included, are converted and the results dropped: only an
    // exception or a crash would fail here.
    for (int b = 0; b < 256; ++b)
        for (int c = 0; c < 256; ++c)
            AnsiString(std::string{static_cast<char>(b), static_cast<char>(c)}).ToUtf8();
    // Malformed UTF-8 going the other way.
    EXPECT_EQ(AnsiString::FromUtf8("x\xC3").Bytes(), "x?");
    EXPECT_EQ(AnsiString::FromUtf8("\xF0\x9F\x9A\x8C").Bytes(), "?");
}

TEST(FormatDateTime, PatternsOfTheProgram)
{
    struct Case {
        const char* pattern;
        int h, m;
        const char* out;
    } cases[] = {
        {"'現在'hh':'mm'です'", 7, 5, "現在07:05です"},
        {"'現在'hh':'mm'です'", 0, 0, "現在00:00です"},
        {"hh':'nn", 23, 59, "23:59"},
        {"hh':'nn", 0, 0, "00:00"},
        {"h:n", 7, 5, "7:5"},
        {"yyyy/mm/dd", 7, 5, "2026/12/15"},  // mm without an hour before it: the month
        {"\"at\" hh mm", 9, 30, "at 09 30"},
    };
    // The fixed 59.999 seconds show that nothing is rounded up: 23:59:59.999 must still print
    // 23:59, not 00:00 of the next day.
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime(AnsiString::FromUtf8(c.pattern), TDateTime::Encode(2026, 12, 15, c.h, c.m, 59, 999)).ToUtf8(), c.out)
            << c.pattern;
}

TEST(TDateTime, EncodeDecodeRoundTripAcrossYearsAndBeforeTheEpoch)
{
    // A year's end, a leap day, the last day before 1970, and the day after 28 February in 1900,
    // which was no leap year.
    for (auto [y, mo, d] : {std::tuple{2026, 12, 31}, {2028, 2, 29}, {1969, 12, 31}, {1900, 3, 1}}) {
        const auto p = TDateTime::Encode(y, mo, d, 23, 59, 58, 7).Decode();
        EXPECT_EQ(std::make_tuple(p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second, p.Millisecond),
                  std::make_tuple(y, mo, d, 23, 59, 58, 7));
    }
}

TEST(TDateTime, OnlyTheYears1To9999AreDates)
{
    const std::int64_t first = TDateTime::Encode(1, 1, 1, 0, 0).LocalMs();
    const std::int64_t last = TDateTime::Encode(9999, 12, 31, 23, 59, 59, 999).LocalMs();
    EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn:ss.zzz", TDateTime(first)), "0001/01/01 00:00:00.000");
    EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn:ss.zzz", TDateTime(last)), "9999/12/31 23:59:59.999");
    // One millisecond past either end must throw, and so must counts near the 64-bit limits, where
    // arithmetic done ahead of a range check could overflow. The date must be in range even though
    // the pattern prints only the time.
    for (std::int64_t ms : {first - 1, last + 1, std::int64_t(0x8000000000a30000u), INT64_MIN, INT64_MAX,
                            INT64_MAX - 999, -(std::int64_t(1) << 62)})
        EXPECT_THROW(FormatDateTime("hh':'nn", TDateTime(ms)), EConvertError) << ms;
}

// A component that records what it is told.
class TRecorder : public TComponent {
public:
    TRecorder(TComponent* owner, std::vector<std::string>& log, const char* name) : TComponent(owner), FLog(log)
    {
        Name = name;
    }
    // Runs before the base destructor, so this entry comes ahead of the removal notice, which
    // reads Name while the base part still exists.
    ~TRecorder() override { FLog.push_back("destroy " + Name.Bytes()); }

protected:
    void Notification(TComponent* c, TOperation op) override
    {
        FLog.push_back(Name.Bytes() + (op == TOperation::opInsert ? " sees insert " : " sees remove ") + c->Name.Bytes());
    }

private:
    std::vector<std::string>& FLog;
};

TEST(TComponent, OwnersNotifyTheirComponentsAndDestroyThemNewestFirst)
{
    std::vector<std::string> log;
    auto* owner = new TComponent(nullptr);
    auto* a = new TRecorder(owner, log, "A");
    new TRecorder(owner, log, "B");
    EXPECT_EQ(owner->FindComponent("A"), a);
    EXPECT_EQ(owner->FindComponent("C"), nullptr);
    log.clear();
    // B, the newest, goes first while A is still there to hear of it. When A goes, no recorder is
    // left, so no second notice follows.
    delete owner;
    EXPECT_EQ(log, (std::vector<std::string>{"destroy B", "A sees remove B", "destroy A"}));
}

}  // namespace
