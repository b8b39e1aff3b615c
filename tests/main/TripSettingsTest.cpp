// The trip settings: MinuteOfDay, the start-up, the three lists.
#include "main/Unit1.h"
#include "tests/support/SimProgram.h"

#include <gtest/gtest.h>

using testing_support::At;
using testing_support::SimProgram;

namespace {

TEST(MinuteOfDay, TakesBytesZeroOneThreeFourAsSignedDigits)
{
    struct Case {
        const char* text;
        int minute;
    } cases[] = {
        {"07:45", 465},
        {"00:00", 0},
        {"23:59", 1439},
        {"24:30", 1470},
        {"07:75", 495},
        {" 7:45", -9135},
        {"7:45x", 4922},
        {"07.45", 465},
        {"07:45 ", 465},
        {"\x82\x4F\x82\x56\x81\x46\x82\x53\x82\x54", -102335},  // full-width digits
    };
    for (const Case& c : cases)
        EXPECT_EQ(MinuteOfDay(AnsiString(c.text)), c.minute) << c.text;
}

// A time too short to name a minute is shown and chosen like any other,
// and no alert opens for it all day, whatever the notice time.
TEST(MinuteOfDay, ATimeShorterThanFiveBytesNeverOpensAnAlert)
{
    for (const char* text : {"7:45", "12", "7"}) {
        for (int notice = 0; notice < 4; ++notice) {
            SCOPED_TRACE(testing::Message() << text << ", notice item " << notice);
            SimProgram program(At(0, 0));
            program.WriteFile("time.dat", std::string(text) + "\r\n");
            program.WriteFile("trans.dat", "\x83\x6F\x83\x58\r\n");
            program.Sim.At(At(0, 0, 1), [&] {
                EXPECT_EQ(program.Sim.Text("Form1.Label1"), "今日は" + std::string(text) + "発のバスに乗ろう");
                EXPECT_TRUE(program.Sim.Choose("Form1.ComboBox2", notice));
            });
            program.RunUntil(At(23, 59, 59));
            EXPECT_EQ(program.Sim.BeepCount(), 0);
            EXPECT_EQ(program.Sim.Find("Form2"), nullptr);
        }
    }
}

TEST(NoticeMinutes, TheFourItemsAndShortTexts)
{
    EXPECT_EQ(NoticeMinutesOf("15"), 15);
    EXPECT_EQ(NoticeMinutesOf("10"), 10);
    EXPECT_EQ(NoticeMinutesOf("05"), 5);
    EXPECT_EQ(NoticeMinutesOf("01"), 1);
    EXPECT_EQ(NoticeMinutesOf("1"), 0);
}

}  // namespace
