// The alert window's creation steps on screens of different sizes.
#include "alert/Unit2.h"
#include "main/Unit1.h"
#include "tests/support/SimProgram.h"

#include <gtest/gtest.h>

using testing_support::At;
using testing_support::SimProgram;

namespace {

// Where the creation steps put things on a screen of a given size. The
// simulator's glyphs are half the font height wide for a one-byte
// character and the full height for a two-byte one.
struct Layout {
    vcl::TSize Screen;
    int FontHeight;  // pixels: 10, 20 or 40 points at 96 dpi
    vcl::TRect Label;  // after the count text "あと10分でバスがでるよ" replaced the design text
    vcl::TPoint Button;
};

const Layout Layouts[] = {
    {{639, 480}, 13, {254, 227, 142, 13}, {282, 360}},
    {{640, 480}, 27, {185, 213, 296, 27}, {283, 360}},
    {{800, 600}, 27, {265, 273, 296, 27}, {363, 450}},
    {{1023, 768}, 27, {376, 357, 296, 27}, {474, 576}},
    {{1024, 768}, 53, {247, 331, 582, 53}, {475, 576}},
    {{1920, 1080}, 53, {695, 487, 582, 53}, {923, 810}},
};

TEST(AlertLayout, FontAndPlacementFollowTheScreen)
{
    for (const Layout& want : Layouts) {
        SCOPED_TRACE(testing::Message() << want.Screen.Width << "x" << want.Screen.Height);
        SimProgram program(At(7, 34, 59), want.Screen);
        program.WriteFile("time.dat", "07:45\r\n");
        program.WriteFile("trans.dat", "\x83\x6F\x83\x58\r\n");  // バス
        program.Sim.At(At(7, 35, 2, 100), [&] {
            const auto& form = program.Sim.Get("Form2");
            const auto& label = program.Sim.Get("Form2.Label1");
            EXPECT_EQ(form.Bounds.Width, want.Screen.Width);
            EXPECT_EQ(form.Bounds.Height, want.Screen.Height);
            EXPECT_EQ(label.Font.PixelHeight, want.FontHeight);
            EXPECT_EQ(label.Bounds, want.Label);
            EXPECT_EQ(program.Sim.Get("Form2.Button1").Bounds, (vcl::TRect{want.Button.X, want.Button.Y, 75, 25}));
        });
        program.RunUntil(At(7, 35, 3));
    }
}

TEST(AlertLayout, AmpersandsInTheVehicleAreAccelerators)
{
    SimProgram program(At(7, 34, 59));
    program.WriteFile("time.dat", "07:45\r\n");
    program.WriteFile("trans.dat", "A&&B&C\r\n");
    program.Sim.At(At(7, 35, 2, 100), [&] {
        const auto& label = program.Sim.Get("Form2.Label1");
        // Shown as "A&BC" with the C underlined, and measured as shown.
        EXPECT_EQ(label.TextUtf8(), "あと10分でA&BCがでるよ");
        EXPECT_EQ(label.AcceleratorAt, 13);
        EXPECT_EQ(label.Bounds.Width, 8 * 53 + 6 * 26);
    });
    program.RunUntil(At(7, 35, 3));
}

}  // namespace
