// The alert window's creation steps on screens of different sizes.
#include "alert/Unit2.h"
#include "main/Unit1.h"
#include "tests/support/SimProgram.h"

#include <gtest/gtest.h>

using testing_support::At;
using testing_support::SimProgram;

namespace {

struct Layout {
    vcl::TSize Screen;
    int FontHeight;  // pixels: 10, 20 or 40 points at 96 dpi
    int ButtonLeft, ButtonTop;
};

// Opens an alert at once on a screen of the given size and reports where
// things went; also checks what stays the same on every screen.
void CheckLayout(const Layout& want)
{
    SimProgram program(At(7, 34, 59), want.Screen);
    program.WriteFile("time.dat", "07:45\r\n");
    program.WriteFile("trans.dat", "\x83\x6F\x83\x58\r\n");  // バス
    bool seen = false;
    program.Sim.At(At(7, 35, 2, 100), [&] {
        const auto& form = program.Sim.Get("Form2");
        const auto& label = program.Sim.Get("Form2.Label1");
        const auto& button = program.Sim.Get("Form2.Button1");
        EXPECT_EQ(form.Bounds.Width, want.Screen.Width);
        EXPECT_EQ(form.Bounds.Height, want.Screen.Height);
        EXPECT_EQ(label.Font.PixelHeight, want.FontHeight);
        EXPECT_EQ(button.Bounds, (vcl::TRect{want.ButtonLeft, want.ButtonTop, 75, 25}));
        // The design text, ten two-byte characters, was centred with its
        // lower edge on the centre line; later texts keep its left edge.
        const auto designWidth = program.Sim.TextExtent(label.Font, SJ("もうすぐバスが出るよ")).Width;
        EXPECT_EQ(label.Bounds.Left, want.Screen.Width / 2 - designWidth / 2);
        EXPECT_EQ(label.Bounds.Top, want.Screen.Height / 2 - want.FontHeight);
        EXPECT_EQ(label.Bounds.Width, program.Sim.TextExtent(label.Font, label.Text).Width);
        seen = true;
    });
    program.RunUntil(At(7, 35, 3));
    EXPECT_TRUE(seen);
}

TEST(AlertLayout, FontAndPlacementFollowTheScreen)
{
    const Layout layouts[] = {
        {{639, 480}, 13, 639 / 2 - 37, 240 + 120},
        {{640, 480}, 27, 320 - 37, 240 + 120},
        {{800, 600}, 27, 363, 450},
        {{1023, 768}, 27, 511 - 37, 384 + 192},
        {{1024, 768}, 53, 475, 576},
        {{1920, 1080}, 53, 960 - 37, 540 + 270},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(testing::Message() << l.Screen.Width << "x" << l.Screen.Height);
        CheckLayout(l);
    }
}

TEST(AlertLayout, AmpersandsInTheVehicleAreAccelerators)
{
    SimProgram program(At(7, 34, 59));
    program.WriteFile("time.dat", "07:45\r\n");
    program.WriteFile("trans.dat", "A&&B&C\r\n");
    program.Sim.At(At(7, 35, 2, 100), [&] {
        const auto& label = program.Sim.Get("Form2.Label1");
        // The label keeps the raw text; it is measured as shown: "A&BC".
        EXPECT_EQ(label.TextUtf8(), "あと10分でA&&B&Cがでるよ");
        EXPECT_EQ(label.Bounds.Width, program.Sim.TextExtent(label.Font, SJ("あと10分でA&BCがでるよ")).Width);
    });
    program.RunUntil(At(7, 35, 3));
}

}  // namespace
