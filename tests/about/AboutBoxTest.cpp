// The about box, played on the simulator: both ways in, nesting, and the
// tray residence around it.
#include "about/Unit3.h"
#include "main/Unit1.h"
#include "platform/EmbeddedFiles.h"
#include "tests/support/SimProgram.h"

#include <gtest/gtest.h>

using testing_support::SimProgram;
using Mouse = vcl::SimBackend::Mouse;

namespace {

class About : public testing_support::BusAt0745 {
protected:
    // Opens the box through the tray menu's second item.
    void OpenFromTheMenu()
    {
        EXPECT_TRUE(Sim.ClickTrayIcon(Mouse::Right));
        Step(Sim.Clock(), [&] { EXPECT_TRUE(Sim.ChooseMenuItem(1)); });
    }
    // What the box of that name shows; `onTop`: it has the keyboard too.
    void CheckTheBox(const std::string& name, bool onTop = true)
    {
        const auto& box = Sim.Get(name);
        EXPECT_TRUE(box.Showing());
        EXPECT_EQ(box.TextUtf8(), "あばうと");
        EXPECT_TRUE(box.Style.CenterOnScreen);
        EXPECT_TRUE(box.Style.Border);
        EXPECT_FALSE(box.Style.Sizeable);
        EXPECT_FALSE(box.Style.MinimizeButton);
        EXPECT_EQ(box.Bounds.Width, 220);
        EXPECT_EQ(box.Bounds.Height, 171);
        EXPECT_EQ(box.Picture, *vcl::FindEmbeddedFile("abouticon.ico"));
        EXPECT_EQ(Sim.Text(name + ".Label1"), "とことこべる");
        EXPECT_EQ(Sim.Text(name + ".Label2"), "for");
        EXPECT_EQ(Sim.Text(name + ".Label3"), "もろぺ95");
        EXPECT_EQ(Sim.Text(name + ".Label5"), "V0.10α");
        EXPECT_EQ(Sim.Get(name + ".Label4").Bounds, (vcl::TRect{16, 104, 174, 17}));
        EXPECT_EQ(Sim.Get(name + ".Label1").Font.PixelHeight, 23);
        EXPECT_EQ(Sim.Get(name + ".Image1").Bounds, (vcl::TRect{16, 16, 32, 32}));
        EXPECT_EQ(Sim.Get(name + ".Image1").Picture, *vcl::FindEmbeddedFile("mainicon.ico"));
        EXPECT_EQ(Sim.Text(name + ".Button1"), "ああ、そうかい(O)");
        if (onTop) {
            EXPECT_EQ(Sim.Focused(), Sim.Get(name + ".Button1").Handle);
        }
    }
};

TEST_F(About, BothWaysInOpenTheSameBoxAndItsButtonClosesIt)
{
    Step(T(7, 30, 1), [&] { EXPECT_TRUE(Sim.Click("Form1.Button2")); });
    // A double-click is a click first: the window comes back, then the box.
    Step(T(7, 30, 2), [&] { EXPECT_TRUE(Sim.DoubleClickTrayIcon()); });
    Step(T(7, 30, 3), [&] {
        CheckTheBox("Form3");
        EXPECT_TRUE(Sim.Get("Form1").Showing());
        EXPECT_FALSE(Sim.Get("Form1").Enabled);
        // Kept above the main window, where the window system needs telling.
        EXPECT_EQ(Sim.Get("Form3").Owner, Sim.Get("Form1").Handle);
        EXPECT_TRUE(Sim.Click("Form3.Button1"));
    });
    Step(T(7, 30, 4), [&] {
        EXPECT_EQ(Sim.Find("Form3"), nullptr);
        EXPECT_TRUE(Sim.Get("Form1").Enabled);
        EXPECT_TRUE(Sim.Click("Form1.Button2"));
    });
    Step(T(7, 30, 5), [&] { OpenFromTheMenu(); });
    Step(T(7, 30, 6), [&] {
        CheckTheBox("Form3");
        // Over no window while the main window is in the tray: a window
        // manager may bring a dialog's owner back with it.
        EXPECT_EQ(Sim.Get("Form3").Owner, 0u);
        EXPECT_TRUE(Sim.Close("Form3"));
    });
    Step(T(7, 30, 7), [&] {
        // Destroyed, and the application is still in the tray.
        EXPECT_EQ(Sim.Find("Form3"), nullptr);
        EXPECT_FALSE(Sim.Get("Form1").Showing());
        EXPECT_FALSE(Sim.Get("Form1").InTaskbar);
        EXPECT_FALSE(Sim.TrayIcons().empty());
        EXPECT_TRUE(Sim.Get("Form1").Enabled);
    });
    Program.RunUntil(T(7, 30, 8));
}

TEST_F(About, ASecondBoxOpensOnTopAndTheyGoInReverseOrder)
{
    Step(T(7, 30, 1), [&] { EXPECT_TRUE(Sim.Click("Form1.Button2")); });
    Step(T(7, 30, 2), [&] { OpenFromTheMenu(); });
    Step(T(7, 30, 3), [&] { OpenFromTheMenu(); });
    Step(T(7, 30, 4), [&] {
        CheckTheBox("Form3", false);
        CheckTheBox("Form3_1");
        EXPECT_EQ(Sim.Get("Form3_1").Owner, Sim.Get("Form3").Handle);
        EXPECT_FALSE(Sim.Get("Form3").Enabled);  // under the second one's modal loop
        EXPECT_EQ(Form3->Name.Bytes(), "Form3_1");
        EXPECT_FALSE(Sim.Click("Form3.Button1") && Sim.Get("Form3").Enabled);
    });
    Step(T(7, 30, 5), [&] {
        EXPECT_TRUE(Sim.Find("Form3"));  // the click above was refused
        EXPECT_TRUE(Sim.Click("Form3_1.Button1"));
    });
    Step(T(7, 30, 6), [&] {
        EXPECT_EQ(Sim.Find("Form3_1"), nullptr);
        EXPECT_TRUE(Sim.Get("Form3").Enabled);
        EXPECT_TRUE(Sim.Click("Form3.Button1"));
    });
    Step(T(7, 30, 7), [&] {
        EXPECT_EQ(Sim.Find("Form3"), nullptr);
        EXPECT_FALSE(Sim.Get("Form1").Showing());
        EXPECT_FALSE(Sim.TrayIcons().empty());
    });
    Program.RunUntil(T(7, 30, 8));
}

TEST_F(About, AnAlertOpensOverTheBox)
{
    Step(T(7, 34, 50), [&] { EXPECT_TRUE(Sim.Click("Form1.Button2")); });
    Step(T(7, 34, 51), [&] { OpenFromTheMenu(); });
    Step(T(7, 35, 3), [&] {
        EXPECT_TRUE(Sim.Get("Form2").Showing());
        EXPECT_TRUE(Sim.Get("Form3").Showing());
        EXPECT_FALSE(Sim.Get("Form3").Enabled);
        EXPECT_TRUE(Sim.Get("Form1").Showing());
        EXPECT_TRUE(Sim.Click("Form2.Button1"));
    });
    Step(T(7, 35, 4), [&] {
        EXPECT_EQ(Sim.Find("Form2"), nullptr);
        // The acknowledgement put everything into the tray, the box too.
        EXPECT_FALSE(Sim.Get("Form3").Showing());
        EXPECT_FALSE(Sim.Get("Form1").Showing());
        EXPECT_TRUE(Sim.Get("Form3").Enabled);
    });
    Program.RunUntil(T(7, 35, 5));
}

}  // namespace
