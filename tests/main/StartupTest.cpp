// Start-up and the trip settings, played on the simulator.
#include "main/Unit1.h"
#include "platform/ClassInfo.h"
#include "tests/support/SimProgram.h"

#include <gtest/gtest.h>

using testing_support::At;
using testing_support::SimProgram;

namespace {

// File contents and the program's own strings are compared as CP932 bytes, while window texts are
// compared as UTF-8. These two constants serve both to write trans.dat and to check
// Vehicle.Bytes().
const std::string Bus = "\x83\x6F\x83\x58";          // バス in CP932
const std::string Train = "\x93\x64\x8E\xD4";        // 電車
const std::string TimeLines = "07:45\r\n08:10\r\n";

// Copies the items out in list order, so one comparison with a vector checks count, order and text
// together.
std::vector<std::string> ItemsUtf8(const vcl::SimBackend::Window& w)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < w.ItemCount(); ++i)
        out.push_back(w.Items->Item(i).ToUtf8());
    return out;
}

// Each test first writes its files, then schedules its checks with Sim.At, and calls Run last,
// because the scheduled steps execute only while Run plays the program. Program is declared before
// Sim, since Sim refers to a member of it.
class Startup : public testing::Test {
protected:
    SimProgram Program{At(7, 0)};
    vcl::SimBackend& Sim = Program.Sim;
    // Stays empty when the stop time comes while the program is still running; it holds a value
    // only once the program has ended by itself.
    std::optional<int> ExitCode;

    void Run(vcl::TDateTime stop) { ExitCode = Program.RunUntil(stop); }
};

TEST_F(Startup, NormalStartShowsTheFirstTripAndArmsTheAlarm)
{
    Program.WriteFile("time.dat", TimeLines);
    Program.WriteFile("trans.dat", Bus + "\r\n" + Train + "\r\n");
    Sim.At(At(7, 0, 1), [&] {
        const auto& form = Sim.Get("Form1");
        EXPECT_TRUE(form.Visible);
        EXPECT_EQ(form.TextUtf8(), "とことこべる");
        EXPECT_EQ(form.Bounds.Width, 304);
        EXPECT_EQ(form.Bounds.Height, 145);
        EXPECT_TRUE(form.Style.Border);
        EXPECT_FALSE(form.Style.Sizeable);
        EXPECT_TRUE(form.Style.MinimizeButton);
        EXPECT_FALSE(form.Style.MaximizeButton);
        EXPECT_TRUE(Sim.MessageBoxes().empty());

        EXPECT_EQ(Sim.Text("Form1.Label1"), "今日は07:45発のバスに乗ろう");
        EXPECT_EQ(Sim.Text("Form1.Label2"), "現在07:00です");
        EXPECT_EQ(ItemsUtf8(Sim.Get("Form1.ComboBox1")), (std::vector<std::string>{"07:45", "08:10"}));
        EXPECT_EQ(Sim.Get("Form1.ComboBox1").ItemIndex, 0);
        EXPECT_EQ(Sim.Get("Form1.ComboBox2").ItemIndex, 1);
        // The notice choices are text in descending order; index 1 is "10", which is where the
        // NoticeMinutes of 10 checked below comes from.
        EXPECT_EQ(ItemsUtf8(Sim.Get("Form1.ComboBox2")), (std::vector<std::string>{"15", "10", "05", "01"}));
        EXPECT_EQ(Sim.Get("Form1.ComboBox3").ItemIndex, 0);
        EXPECT_EQ(Sim.Text("Form1.ComboBox3"), "バス");
        EXPECT_EQ(Sim.Focused(), Sim.Get("Form1.ComboBox1").Handle);

        EXPECT_EQ(DepartTime.Bytes(), "07:45");
        EXPECT_EQ(Vehicle.Bytes(), Bus);
        // 07:45 as minutes from midnight: 7 * 60 + 45 = 465.
        EXPECT_EQ(DepartMinute, 465);
        EXPECT_EQ(NoticeMinutes, 10);
        EXPECT_EQ(AlarmArmed, 1);
    });
    Run(At(7, 0, 2));
    // The window is still open at the stop time, so there is no exit code yet.
    EXPECT_FALSE(ExitCode);
    EXPECT_EQ(Sim.Log().front(), "07:00:00.000 title とことこべる");
}

TEST_F(Startup, TabOrderHintsAndEditableVehicleBox)
{
    Program.WriteFile("time.dat", TimeLines);
    Program.WriteFile("trans.dat", Bus);
    Sim.At(At(7, 0, 1), [&] {
        std::vector<vcl::HWND> order;
        // The combo boxes come before the buttons in the tab order, and the labels take no part in
        // it. Handles are compared because that is what TabOrder returns.
        for (const char* name : {"ComboBox1", "ComboBox2", "ComboBox3", "Button1", "Button2"})
            order.push_back(Sim.Get(std::string("Form1.") + name).Handle);
        EXPECT_EQ(Sim.TabOrder(), order);
        EXPECT_EQ(Sim.Get("Form1.Button1").Hint.ToUtf8(), "動作テストボタン");
        EXPECT_EQ(Sim.Get("Form1.Button2").Hint.ToUtf8(), "Windowを隠す");
        for (const char* name : {"ComboBox1", "ComboBox2", "ComboBox3", "Label1", "Label2"})
            EXPECT_TRUE(Sim.Get(std::string("Form1.") + name).Hint.IsEmpty()) << name;
        EXPECT_FALSE(Sim.Get("Form1.ComboBox1").Editable);
        EXPECT_FALSE(Sim.Get("Form1.ComboBox2").Editable);
        EXPECT_TRUE(Sim.Get("Form1.ComboBox3").Editable);
        // Type reports false for a box without an edit field, so a departure time can only be
        // chosen from the list.
        EXPECT_FALSE(Sim.Type("Form1.ComboBox1", "09:00"));
    });
    Run(At(7, 0, 2));
}

TEST_F(Startup, MissingTimeFileShowsOneErrorBoxBeforeTheWindow)
{
    // Neither file exists: the first failure ends FormCreate.
    Sim.At(At(7, 0, 1), [&] {
        auto boxes = Sim.MessageBoxes();
        // ASSERT guards the boxes[0] below. It leaves only this lambda, so the later scheduled
        // steps still run after a failure here.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0]->TextUtf8(), "ﾌｧｲﾙ time.dat は開けません.");
        EXPECT_EQ(boxes[0]->Caption.ToUtf8(), "とことこべる");
        EXPECT_EQ(boxes[0]->Icon, vcl::BeepKind::Error);
        EXPECT_FALSE(Sim.Get("Form1").Visible);
        // Still the text from the form's design: FormCreate ended before writing the clock label,
        // and no tick has rewritten it yet.
        EXPECT_EQ(Sim.Text("Form1.Label2"), "現在00:00です");
    });
    // The main window's timer ticks inside the box's loop.
    Sim.At(At(7, 0, 4), [&] {
        // The box has been open since start-up, yet the label has moved from 00:00 to 07:00, which
        // shows that ticks arrive before anyone dismisses it.
        EXPECT_EQ(Sim.Text("Form1.Label2"), "現在07:00です");
        EXPECT_TRUE(Sim.Dismiss());
    });
    Sim.At(At(7, 0, 5), [&] {
        EXPECT_TRUE(Sim.MessageBoxes().empty());
        EXPECT_TRUE(Sim.Get("Form1").Visible);
        EXPECT_EQ(Sim.Get("Form1.ComboBox1").ItemCount(), 0u);
        EXPECT_EQ(Sim.Get("Form1.ComboBox3").ItemCount(), 0u);
        // The four notice times do not come from a file, so they are present even here. Nothing
        // selected one of them, hence index -1 and NoticeMinutes of 0.
        EXPECT_EQ(Sim.Get("Form1.ComboBox2").ItemCount(), 4u);
        EXPECT_EQ(Sim.Get("Form1.ComboBox2").ItemIndex, -1);
        // Ticks rewrite the clock label but not this one, so the design text remains until a
        // choice or typing rebuilds it.
        EXPECT_EQ(Sim.Text("Form1.Label1"), "今日は00:00発のバスに乗ろう");
        EXPECT_TRUE(DepartTime.IsEmpty());
        EXPECT_TRUE(Vehicle.IsEmpty());
        EXPECT_EQ(DepartMinute, NoMinute);
        EXPECT_EQ(NoticeMinutes, 0);
        // The first tick armed it: a departure of no minute is always behind.
        EXPECT_EQ(AlarmArmed, 1);
        // Still usable: typing into the empty vehicle box.
        EXPECT_TRUE(Sim.Type("Form1.ComboBox3", "タクシー"));
    });
    // The typing rebuilt the sentence from DepartTime and Vehicle, both empty, so the design's
    // 00:00 and バス disappear and only the fixed words are left.
    Sim.At(At(7, 0, 6), [&] { EXPECT_EQ(Sim.Text("Form1.Label1"), "今日は発のに乗ろう"); });
    Run(At(7, 0, 7));
    // Counted over the whole log, so a second box for the equally missing trans.dat would be
    // noticed even if it had opened between two steps.
    EXPECT_EQ(std::count_if(Sim.Log().begin(), Sim.Log().end(),
                            [](const std::string& l) { return l.find("message box [") != std::string::npos; }),
              1);
}

TEST_F(Startup, MissingVehicleFileKeepsTheTimesAndTheDesignTexts)
{
    Program.WriteFile("time.dat", TimeLines);
    Sim.At(At(7, 0, 1), [&] {
        auto boxes = Sim.MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0]->TextUtf8(), "ﾌｧｲﾙ trans.dat は開けません.");
        EXPECT_EQ(ItemsUtf8(Sim.Get("Form1.ComboBox1")), (std::vector<std::string>{"07:45", "08:10"}));
        EXPECT_EQ(Sim.Get("Form1.ComboBox1").ItemIndex, 0);
        // DepartTime is already set from the first time although start-up failed later: time.dat
        // is handled before trans.dat is opened.
        EXPECT_EQ(DepartTime.Bytes(), "07:45");
        EXPECT_EQ(Sim.Text("Form1.Label1"), "今日は00:00発のバスに乗ろう");
        EXPECT_EQ(Sim.Text("Form1.Label2"), "現在00:00です");
        EXPECT_EQ(Sim.Get("Form1.ComboBox2").ItemIndex, -1);
        // The minute is derived only after the vehicle file has been read, so DepartTime can hold
        // 07:45 while DepartMinute still names no time.
        EXPECT_EQ(DepartMinute, NoMinute);
        EXPECT_EQ(NoticeMinutes, 0);
        // Read before the first tick, unlike in the test above, where ticks during the open box
        // had already armed the alarm.
        EXPECT_EQ(AlarmArmed, 0);
        Sim.Dismiss();
    });
    Run(At(7, 0, 2));
}

TEST_F(Startup, EmptyVehicleFileIsAnOrdinaryStart)
{
    Program.WriteFile("time.dat", TimeLines);
    // A file that exists but has no lines opens without an error; it merely leaves Vehicle empty,
    // and the label shows nothing between 発の and に.
    Program.WriteFile("trans.dat", "");
    Sim.At(At(7, 0, 1), [&] {
        EXPECT_TRUE(Sim.MessageBoxes().empty());
        EXPECT_TRUE(Vehicle.IsEmpty());
        EXPECT_EQ(Sim.Text("Form1.Label1"), "今日は07:45発のに乗ろう");
        EXPECT_EQ(AlarmArmed, 1);
    });
    Run(At(7, 0, 2));
}

TEST_F(Startup, EmptyTimeFileStartsWithoutAnAlertAllDay)
{
    Program.WriteFile("time.dat", "");
    Program.WriteFile("trans.dat", Bus);
    Sim.At(At(7, 0, 1), [&] {
        EXPECT_TRUE(Sim.MessageBoxes().empty());
        EXPECT_EQ(Sim.Text("Form1.Label1"), "今日は発のバスに乗ろう");
        EXPECT_EQ(NoticeMinutes, 10);
        // Armed, but with no departure to count down to. The run therefore goes on to 23:59:59 to
        // show that no minute of the rest of the day raises an alert.
        EXPECT_EQ(AlarmArmed, 1);
    });
    Run(At(23, 59, 59));
    EXPECT_EQ(Sim.BeepCount(), 0);
    EXPECT_EQ(Sim.Find("Form2"), nullptr);
}

TEST_F(Startup, AListThatIsFullReportsItAndKeepsWhatItTook)
{
    std::string lines;
    // 40000 lines are 7233 more than the 32767 items the list takes. They end in a bare line feed,
    // which separates lines as well as CR LF does.
    for (int i = 0; i < 40000; ++i)
        lines += "07:45\n";
    Program.WriteFile("time.dat", lines);
    Program.WriteFile("trans.dat", Bus);
    Sim.At(At(7, 0, 1), [&] {
        auto boxes = Sim.MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0]->TextUtf8(), "行を挿入できません.");
        EXPECT_EQ(Sim.Get("Form1.ComboBox1").ItemCount(), 32767u);
        // The combo box shows the layer's list itself: its items are held once.
        EXPECT_EQ(Sim.Get("Form1.ComboBox1").Items, Form1->ComboBox1->Items->Shared());
        Sim.Dismiss();
    });
    Run(At(7, 0, 2));
}

TEST_F(Startup, AListOfExactlyTheMostItemsStartsQuietlyWithEveryItem)
{
    std::string lines;
    // Only the last line differs, so choosing index 32766 and seeing 08:10 in the label proves
    // that the final item was stored and can be selected at the very limit.
    for (int i = 0; i < 32767; ++i)
        lines += i == 32766 ? "08:10\r\n" : "07:45\r\n";
    Program.WriteFile("time.dat", lines);
    Program.WriteFile("trans.dat", Bus);
    Sim.At(At(7, 0, 1), [&] {
        EXPECT_TRUE(Sim.MessageBoxes().empty());
        EXPECT_EQ(Sim.Get("Form1.ComboBox1").ItemCount(), 32767u);
        EXPECT_TRUE(Sim.Choose("Form1.ComboBox1", 32766));
    });
    Sim.At(At(7, 0, 2), [&] { EXPECT_EQ(Sim.Text("Form1.Label1"), "今日は08:10発のバスに乗ろう"); });
    Run(At(7, 0, 3));
}

TEST_F(Startup, ChoicesRewriteTheTripStateAndRearm)
{
    Program.WriteFile("time.dat", TimeLines);
    Program.WriteFile("trans.dat", Bus + "\r\n" + Train);
    Sim.At(At(7, 0, 1), [&] {
        // Start-up has already armed the alarm, so the flag is cleared by hand; otherwise the 1
        // checked in the next step would prove nothing about the choice.
        AlarmArmed = 0;
        // Index 2 is "05" in the list 15, 10, 05, 01, which gives the NoticeMinutes of 5 below.
        EXPECT_TRUE(Sim.Choose("Form1.ComboBox2", 2));
    });
    Sim.At(At(7, 0, 2), [&] {
        EXPECT_EQ(NoticeMinutes, 5);
        EXPECT_EQ(AlarmArmed, 1);
        EXPECT_EQ(Sim.Text("Form1.Label1"), "今日は07:45発のバスに乗ろう");
        AlarmArmed = 0;
        EXPECT_TRUE(Sim.Choose("Form1.ComboBox1", 1));
    });
    Sim.At(At(7, 0, 3), [&] {
        EXPECT_EQ(DepartTime.Bytes(), "08:10");
        // 8 * 60 + 10 = 490. The text, the minute and the label must all follow the chosen item
        // together.
        EXPECT_EQ(DepartMinute, 490);
        EXPECT_EQ(AlarmArmed, 1);
        EXPECT_EQ(Sim.Text("Form1.Label1"), "今日は08:10発のバスに乗ろう");
        EXPECT_TRUE(Sim.Choose("Form1.ComboBox3", 1));
    });
    Sim.At(At(7, 0, 4), [&] {
        // Train was the last line of trans.dat and had no line end, so this also shows that an
        // unterminated last line becomes an item.
        EXPECT_EQ(Vehicle.Bytes(), Train);
        EXPECT_EQ(Sim.Text("Form1.Label1"), "今日は08:10発の電車に乗ろう");
        // Choosing a vehicle leaves the departure alone.
        EXPECT_EQ(DepartMinute, 490);
    });
    Run(At(7, 0, 5));
}

TEST_F(Startup, TypingIntoTheVehicleBoxFollowsTheChosenItemOnly)
{
    Program.WriteFile("time.dat", TimeLines);
    Program.WriteFile("trans.dat", Bus + "\r\n" + Train);
    Sim.At(At(7, 0, 1), [&] {
        AlarmArmed = 0;
        EXPECT_TRUE(Sim.Type("Form1.ComboBox3", "タクシー"));
    });
    Sim.At(At(7, 0, 2), [&] {
        // The text matches no item, so the trip has no vehicle, although the box goes on showing
        // what was typed.
        EXPECT_TRUE(Vehicle.IsEmpty());
        EXPECT_EQ(AlarmArmed, 1);
        EXPECT_EQ(Sim.Text("Form1.Label1"), "今日は07:45発のに乗ろう");
        EXPECT_EQ(Sim.Text("Form1.ComboBox3"), "タクシー");
        // Typing an item's exact text chooses that item.
        EXPECT_TRUE(Sim.Type("Form1.ComboBox3", "電車"));
    });
    Sim.At(At(7, 0, 3), [&] {
        EXPECT_EQ(Vehicle.Bytes(), Train);
        EXPECT_EQ(Sim.Get("Form1.ComboBox3").ItemIndex, 1);
        // The edit field takes at most 255 bytes.
        EXPECT_TRUE(Sim.Type("Form1.ComboBox3", std::string(300, 'x')));
    });
    // Of the 300 characters typed, the first 255 remain.
    Sim.At(At(7, 0, 4), [&] { EXPECT_EQ(Sim.Text("Form1.ComboBox3"), std::string(255, 'x')); });
    Run(At(7, 0, 5));
}

TEST_F(Startup, ClosingTheMainWindowEndsWithExitCodeZero)
{
    Program.WriteFile("time.dat", TimeLines);
    Program.WriteFile("trans.dat", Bus);
    Sim.At(At(7, 0, 10), [&] { EXPECT_TRUE(Sim.Close("Form1")); });
    Run(At(8, 0));
    // The program ended at 07:00:10, long before the stop time of 08:00, so an exit code is
    // present.
    EXPECT_EQ(ExitCode, 0);
    EXPECT_EQ(Sim.Log().back(), "07:00:10.000 destroy Form1");
}

TEST_F(Startup, BrokenDescriptionShowsTheErrorAndEndsWithoutAWindow)
{
    Program.WriteFile("time.dat", TimeLines);
    Program.WriteFile("trans.dat", Bus);
    // The reader cannot create timers: the description's TTimer is unknown.
    Sim.At(At(7, 0, 1), [&] {
        auto boxes = Sim.MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0]->TextUtf8(), "TForm1.form(121): unknown class 'TTimer'.");
        EXPECT_EQ(Form1, nullptr);
        EXPECT_EQ(Sim.Find("Form1"), nullptr);
        Sim.Dismiss();
    });
    // Done before Run, because the form description is read during start-up. The step scheduled
    // above runs only after this.
    vcl::UnregisterClass("TTimer");
    Run(At(7, 1));
    // The class registry outlives this test's program, so the timer class is put back for the
    // tests that follow in the same process.
    vcl::RegisterClass(vcl::TTimer::StaticClassInfo());
    // The failure to build the main form is reported in the box alone; the exit code stays 0.
    EXPECT_EQ(ExitCode, 0);
}

}  // namespace
