// Cutting list files into items, and opening them.
#include "platform/ListFile.h"
#include "platform/SysUtils.h"
#include "tests/support/SimProgram.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vcl;

namespace {

std::vector<std::string> Lines(std::string_view bytes)
{
    std::vector<std::string> out;
    for (const AnsiString& s : SplitListText(bytes))
        out.push_back(s.Bytes());
    return out;
}

using L = std::vector<std::string>;

TEST(SplitListText, LineBreakRules)
{
    struct Case {
        std::string bytes;
        L lines;
    } cases[] = {
        {"07:45\r\n08:10\r\n", {"07:45", "08:10"}},
        {"07:45\n08:10\n", {"07:45", "08:10"}},
        {"07:45\r08:10\r", {"07:45", "08:10"}},
        {"07:45\r\n08:10", {"07:45", "08:10"}},
        {"07:45\n\r08:10", {"07:45", "", "08:10"}},
        {"07:45\r\n08:10\r\n\r\n", {"07:45", "08:10", ""}},
        {std::string("07:45\0" "08:10\r\n", 13), {"07:45"}},
        {std::string("\0" "07:45", 6), {}},
        {"", {}},
        {"\r\nバス", {"", "バス"}},
        {"07:45 \t\r\n", {"07:45 \t"}},
        {"\n", {""}},
    };
    for (const Case& c : cases) {
        // UTF-8 test text becomes CP932 on the way: compare in CP932.
        L want;
        for (const std::string& s : c.lines)
            want.push_back(AnsiString::FromUtf8(s).Bytes());
        EXPECT_EQ(Lines(c.bytes), want) << testing::PrintToString(c.bytes);
    }
}

TEST(SplitListText, ShiftJisIsTakenAsItStands)
{
    // "バス" and "電車" in CP932; the second byte of a two-byte character is
    // never CR or LF, and 0x5C (a backslash in ASCII) is no escape.
    const std::string bytes = "\x83\x6F\x83\x58\r\n\x93\x64\x8E\xD4\r\n\x83\x5C\x83\x74\x83\x67";
    EXPECT_EQ(Lines(bytes), (L{"\x83\x6F\x83\x58", "\x93\x64\x8E\xD4", "\x83\x5C\x83\x74\x83\x67"}));
}

TEST(SplitListText, Utf8FilesAreConvertedAndOtherBytesKept)
{
    EXPECT_EQ(Lines("バス\n電車\n"), (L{"\x83\x6F\x83\x58", "\x93\x64\x8E\xD4"}));
    // A character CP932 lacks becomes '?'.
    EXPECT_EQ(Lines("🚌バス"), (L{"?\x83\x6F\x83\x58"}));
    // A UTF-8 byte-order mark is a character like any other: CP932 has none.
    EXPECT_EQ(Lines("\xEF\xBB\xBF" "07:45\n"), (L{"?07:45"}));
    // Bytes that are not UTF-8 are never converted, half-width kana included.
    EXPECT_EQ(Lines("\xB6\xDE\xDD\n"), (L{"\xB6\xDE\xDD"}));
    // A UTF-16 byte-order mark stays in the first item.
    EXPECT_EQ(Lines("\xFF\xFE" "a"), (L{"\xFF\xFE" "a"}));
}

TEST(SplitListText, LongLinesAreCutOnACharacterEdge)
{
    const std::string ascii(5000, 'a');
    EXPECT_EQ(Lines(ascii + "\nb"), (L{std::string(MaxLineBytes, 'a'), "b"}));
    // 4094 ASCII bytes, then a two-byte character that would end at 4096.
    const std::string split = std::string(4094, 'a') + "\x83\x6F" + "x";
    EXPECT_EQ(Lines(split), (L{std::string(4094, 'a')}));
}

class ScratchDir : public testing::Test {
protected:
    testing_support::SimProgram Program{testing_support::At(0, 0)};
};

TEST_F(ScratchDir, OpenFailuresNameTheFileAsGiven)
{
    auto message = [](const char* name) {
        try {
            ReadWholeFile(name);
        } catch (const EFOpenError& e) {
            return e.Message().ToUtf8();
        }
        return std::string("opened");
    };
    EXPECT_EQ(message("time.dat"), "ﾌｧｲﾙ time.dat は開けません");
    mkdir("trans.dat", 0700);
    EXPECT_EQ(message("trans.dat"), "ﾌｧｲﾙ trans.dat は開けません");
    mkfifo("fifo.dat", 0600);
    EXPECT_EQ(message("fifo.dat"), "ﾌｧｲﾙ fifo.dat は開けません");

    Program.WriteFile("held.dat", "07:45\n");
    const int fd = open("held.dat", O_RDONLY);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    EXPECT_EQ(message("held.dat"), "ﾌｧｲﾙ held.dat は開けません");
    close(fd);
    EXPECT_EQ(ReadWholeFile("held.dat"), "07:45\n");
}

}  // namespace
