// Which window is on top and which has the keyboard, in the orders the
// tray, the timer and the person open the windows, and what the window
// manager's own minimise and restore do; played on the simulator.
#include "alert/Unit2.h"
#include "main/Unit1.h"
#include "tests/support/SimProgram.h"

#include <gtest/gtest.h>

using Mouse = vcl::SimBackend::Mouse;
using Names = std::vector<std::string>;

namespace {

class WindowOrder : public testing_support::BusAt0745 {
protected:
    // Opens the about box through the tray menu's second item.
    void OpenAbout()
    {
        EXPECT_TRUE(Sim.ClickTrayIcon(Mouse::Right));
        Step(Sim.Clock(), [&] { EXPECT_TRUE(Sim.ChooseMenuItem(1)); });
    }
    // From the screen: into the tray at `when`, and back with the box by a
    // double-click on the icon a second later.
    void OpenAboutFromTheScreen(vcl::TDateTime when)
    {
        Step(when, [&] { EXPECT_TRUE(Sim.Click("Form1.Button2")); });
        Step(vcl::TDateTime(when.LocalMs() + 1000), [&] { EXPECT_TRUE(Sim.DoubleClickTrayIcon()); });
    }
    std::string Active() const
    {
        const auto* w = Sim.ActiveWindow();
        return w ? w->Name : "";
    }
    // The window has the keyboard, on its button (so Enter presses it) or
    // the main window's first list.
    void ExpectKeyboardOn(const std::string& form)
    {
        EXPECT_EQ(Active(), form);
        EXPECT_EQ(Sim.Focused(), Sim.Get(form + (form == "Form1" ? ".ComboBox1" : ".Button1")).Handle);
    }
    bool Showing(const std::string& name) const { return Sim.Find(name) && Sim.Get(name).Showing(); }
};

// The alert opens at 07:35 over the main window; the about box from the
// tray opens above it, has the keyboard, and gives it back to the alert.
TEST_F(WindowOrder, AnAboutBoxOpensAboveTheAlertAndHandsTheKeyboardBack)
{
    Step(T(7, 35, 10), [&] {
        EXPECT_EQ(Sim.Stacking(), (Names{"Form1", "Form2"}));
        EXPECT_TRUE(Sim.Get("Form2").Style.StayOnTop);
        ExpectKeyboardOn("Form2");
        OpenAbout();
    });
    Step(T(7, 35, 11), [&] {
        EXPECT_EQ(Sim.Stacking(), (Names{"Form1", "Form2", "Form3"}));
        EXPECT_TRUE(Sim.Get("Form3").Style.StayOnTop);
        EXPECT_EQ(Sim.Get("Form3").Owner, Sim.Get("Form2").Handle);
        EXPECT_FALSE(Sim.Get("Form2").Enabled);
        ExpectKeyboardOn("Form3");
        // A click on the alert meanwhile hands the keyboard straight back.
        EXPECT_TRUE(Sim.Activate("Form2"));
    });
    Step(T(7, 35, 12), [&] {
        EXPECT_EQ(Sim.Stacking().back(), "Form3");
        ExpectKeyboardOn("Form3");
        // A second box from the tray goes above the first.
        OpenAbout();
    });
    Step(T(7, 35, 13), [&] {
        EXPECT_EQ(Sim.Stacking(), (Names{"Form1", "Form2", "Form3", "Form3_1"}));
        EXPECT_EQ(Sim.Get("Form3_1").Owner, Sim.Get("Form3").Handle);
        ExpectKeyboardOn("Form3_1");
        EXPECT_TRUE(Sim.Close("Form3_1"));
    });
    Step(T(7, 35, 14), [&] {
        // The first box has the keyboard again; then the alert.
        ExpectKeyboardOn("Form3");
        EXPECT_TRUE(Sim.Click("Form3.Button1"));
    });
    Step(T(7, 35, 15), [&] {
        EXPECT_EQ(Sim.Find("Form3"), nullptr);
        EXPECT_TRUE(Sim.Get("Form2").Enabled);
        EXPECT_EQ(Sim.Stacking(), (Names{"Form1", "Form2"}));
        ExpectKeyboardOn("Form2");
        EXPECT_TRUE(Sim.Click("Form2.Button1"));
    });
    Step(T(7, 35, 16), [&] {
        EXPECT_EQ(Sim.Find("Form2"), nullptr);
        EXPECT_EQ(Sim.Stacking(), Names{});
        EXPECT_EQ(AlarmArmed, 0);
    });
    Program.RunUntil(T(7, 35, 17));
    EXPECT_EQ(Sim.UnrunSteps(), std::vector<std::string>{});
}

// A window manager that gives the keyboard to no window when the window
// that had it closes (openbox, after another program's window over the
// alert, or the about box, has gone) leaves no window of the stay-on-top
// band deaf: the alert, or the box over it, takes the keyboard back. The
// main window alone does not take it.
TEST_F(WindowOrder, TheKeyboardGivenToNoWindowComesBackToTheAlertAndItsBox)
{
    Step(T(7, 34, 0), [&] {
        ExpectKeyboardOn("Form1");
        Sim.DropKeyboard();
    });
    Step(T(7, 34, 1), [&] {
        EXPECT_EQ(Active(), "");
        EXPECT_EQ(Sim.Get("Form1").Activations, 1);
    });
    Step(T(7, 35, 10), [&] {
        ExpectKeyboardOn("Form2");
        Sim.DropKeyboard();
    });
    Step(T(7, 35, 11), [&] {
        ExpectKeyboardOn("Form2");
        OpenAbout();
    });
    Step(T(7, 35, 12), [&] {
        ExpectKeyboardOn("Form3");
        Sim.DropKeyboard();
    });
    Step(T(7, 35, 13), [&] {
        ExpectKeyboardOn("Form3");
        EXPECT_TRUE(Sim.Close("Form3"));
        // The box's window goes, and the window manager gives the keyboard
        // to none before the alert's activation comes.
        Sim.DropKeyboard();
    });
    Step(T(7, 35, 14), [&] {
        ExpectKeyboardOn("Form2");
        EXPECT_TRUE(Sim.PressKey("Form2.Button1"));
    });
    Step(T(7, 35, 15), [&] { EXPECT_EQ(Sim.Find("Form2"), nullptr); });
    Program.RunUntil(T(7, 35, 16));
    EXPECT_EQ(Sim.UnrunSteps(), std::vector<std::string>{});
}

// The alert opens over an about box: it stands above the box, and the box
// comes back above the main window, with the keyboard, after a restore.
TEST_F(WindowOrder, AnAlertOpensAboveAnAboutBoxWhichComesBackWithTheWindow)
{
    OpenAboutFromTheScreen(T(7, 34, 49));
    Step(T(7, 34, 51), [&] {
        EXPECT_EQ(Sim.Stacking(), (Names{"Form1", "Form3"}));
        EXPECT_EQ(Sim.Get("Form3").Owner, Sim.Get("Form1").Handle);
        EXPECT_FALSE(Sim.Get("Form3").Style.StayOnTop);
        ExpectKeyboardOn("Form3");
    });
    Step(T(7, 35, 10), [&] {
        EXPECT_EQ(Sim.Stacking(), (Names{"Form1", "Form3", "Form2"}));
        ExpectKeyboardOn("Form2");
        EXPECT_TRUE(Sim.Click("Form2.Button1"));
    });
    Step(T(7, 35, 11), [&] {
        // In the tray, the box with the rest; the icon brings all back.
        EXPECT_EQ(Sim.Stacking(), Names{});
        EXPECT_TRUE(Sim.ClickTrayIcon());
    });
    Step(T(7, 35, 12), [&] {
        EXPECT_EQ(Sim.Stacking(), (Names{"Form1", "Form3"}));
        ExpectKeyboardOn("Form3");
    });
    Program.RunUntil(T(7, 35, 13));
    EXPECT_EQ(Sim.UnrunSteps(), std::vector<std::string>{});
}

// Restored from the tray while the about box is open, the main window
// comes back under the box, which keeps the keyboard; a click on the main
// window hands it to the box again.
TEST_F(WindowOrder, RestoringFromTheTrayKeepsTheModalBoxOnTop)
{
    Step(T(7, 30, 1), [&] { EXPECT_TRUE(Sim.Click("Form1.Button2")); });
    Step(T(7, 30, 2), [&] { OpenAbout(); });
    Step(T(7, 30, 3), [&] {
        EXPECT_EQ(Sim.Stacking(), Names{"Form3"});
        // Opened over nothing on the screen, it belongs to no window while
        // the main window is in the tray (a window manager may bring a
        // dialog's owner back with it), and to the main window as that
        // comes back, above it.
        EXPECT_EQ(Sim.Get("Form3").Owner, 0u);
        ExpectKeyboardOn("Form3");
        EXPECT_TRUE(Sim.ClickTrayIcon());
    });
    Step(T(7, 30, 4), [&] {
        EXPECT_EQ(Sim.Get("Form3").Owner, Sim.Get("Form1").Handle);
        EXPECT_EQ(Sim.Stacking(), (Names{"Form1", "Form3"}));
        EXPECT_TRUE(Sim.Get("Form1").InTaskbar);
        ExpectKeyboardOn("Form3");
        EXPECT_TRUE(Sim.Activate("Form1"));
    });
    Step(T(7, 30, 5), [&] {
        EXPECT_EQ(Sim.Stacking(), (Names{"Form1", "Form3"}));
        ExpectKeyboardOn("Form3");
        EXPECT_TRUE(Sim.Click("Form3.Button1"));
    });
    Step(T(7, 30, 6), [&] { ExpectKeyboardOn("Form1"); });
    Program.RunUntil(T(7, 30, 7));
    EXPECT_EQ(Sim.UnrunSteps(), std::vector<std::string>{});
}

// The window manager's minimise is the application's: the alert-opening
// step brings the main window back from it.
TEST_F(WindowOrder, AMinimiseByTheWindowManagerIsTheApplications)
{
    Step(T(7, 30, 1), [&] { EXPECT_TRUE(Sim.Minimize("Form1")); });
    Step(T(7, 30, 2), [&] {
        EXPECT_FALSE(Showing("Form1"));
        EXPECT_TRUE(Sim.Get("Form1").InTaskbar);
        // Its taskbar button restores it.
        EXPECT_TRUE(Sim.Restore("Form1"));
    });
    Step(T(7, 30, 3), [&] {
        EXPECT_TRUE(Showing("Form1"));
        ExpectKeyboardOn("Form1");
    });
    Step(T(7, 30, 4), [&] { EXPECT_TRUE(Sim.Minimize("Form1")); });
    Step(T(7, 35, 10), [&] {
        EXPECT_EQ(Sim.Stacking(), (Names{"Form1", "Form2"}));
        EXPECT_FALSE(Sim.Get("Form1").InTaskbar);
        ExpectKeyboardOn("Form2");
        // Minimising the alert takes everything off the screen; the tray
        // icon brings it all back with the alert on top.
        EXPECT_TRUE(Sim.Minimize("Form2"));
    });
    Step(T(7, 35, 11), [&] {
        EXPECT_EQ(Sim.Stacking(), Names{});
        EXPECT_TRUE(Sim.ClickTrayIcon());
    });
    Step(T(7, 35, 12), [&] {
        EXPECT_EQ(Sim.Stacking(), (Names{"Form1", "Form2"}));
        ExpectKeyboardOn("Form2");
    });
    Program.RunUntil(T(7, 35, 13));
    EXPECT_EQ(Sim.UnrunSteps(), std::vector<std::string>{});
}

// A minimise of the about box by the window manager (it offers none, but a
// pager may) minimises the application; restoring the main window from its
// taskbar button brings the box back above it, with the keyboard.
TEST_F(WindowOrder, AMinimisedAboutBoxComesBackAboveTheMainWindow)
{
    OpenAboutFromTheScreen(T(7, 30, 0, 500));
    Step(T(7, 30, 2), [&] {
        const auto& style = Sim.Get("Form3").Style;
        EXPECT_TRUE(style.Dialog);
        EXPECT_TRUE(style.SystemMenu);
        EXPECT_FALSE(style.MinimizeButton);
        EXPECT_FALSE(style.MaximizeButton);
        const auto& main = Sim.Get("Form1").Style;
        EXPECT_TRUE(main.MinimizeButton);
        EXPECT_FALSE(main.MaximizeButton);
        EXPECT_TRUE(Sim.Minimize("Form3"));
    });
    Step(T(7, 30, 3), [&] {
        EXPECT_EQ(Sim.Stacking(), Names{});
        EXPECT_TRUE(Sim.Get("Form1").InTaskbar);
        EXPECT_TRUE(Sim.Restore("Form1"));
    });
    Step(T(7, 30, 4), [&] {
        EXPECT_EQ(Sim.Stacking(), (Names{"Form1", "Form3"}));
        ExpectKeyboardOn("Form3");
        // The window manager's close is the box's close button.
        EXPECT_TRUE(Sim.Close("Form3"));
    });
    Step(T(7, 30, 5), [&] {
        EXPECT_EQ(Sim.Find("Form3"), nullptr);
        ExpectKeyboardOn("Form1");
    });
    Program.RunUntil(T(7, 30, 6));
    EXPECT_EQ(Sim.UnrunSteps(), std::vector<std::string>{});
}

// The alert asks for the user's attention as it opens, every time it
// opens, with its label as its message; no other window asks.
TEST_F(WindowOrder, TheAlertAsksForAttentionAsItOpens)
{
    const auto attention = [&] {
        std::vector<std::string> asked;
        for (const std::string& line : Sim.Log())
            if (line.find(" attention ") != std::string::npos)
                asked.push_back(line);
        return asked;
    };
    Step(T(7, 34, 59), [&] { EXPECT_EQ(attention(), std::vector<std::string>{}); });
    Step(T(7, 35, 0, 1), [&] {
        EXPECT_EQ(attention(), std::vector<std::string>{"07:35:00.000 attention Form2"});
        EXPECT_EQ(Sim.Get("Form2").AlertMessage, Sim.Get("Form2.Label1").Handle);
        EXPECT_TRUE(Sim.Click("Form2.Button1"));
        OpenAbout();
    });
    Step(T(7, 35, 2), [&] {
        ASSERT_NE(Sim.Find("Form3"), nullptr);
        EXPECT_EQ(Sim.Get("Form3").AttentionRequests, 0);
        EXPECT_EQ(Sim.Get("Form3").AlertMessage, 0u);
        EXPECT_EQ(Sim.Get("Form1").AttentionRequests, 0);
    });
    Program.RunUntil(T(7, 35, 3));
    EXPECT_EQ(Sim.UnrunSteps(), std::vector<std::string>{});
}

// Each list is named by the label above it, for screen readers.
TEST_F(WindowOrder, EachListIsNamedByItsLabel)
{
    Step(T(7, 30, 1), [&] {
        EXPECT_EQ(Sim.Get("Form1.Label4").FocusControl, Sim.Get("Form1.ComboBox1").Handle);
        EXPECT_EQ(Sim.Get("Form1.Label5").FocusControl, Sim.Get("Form1.ComboBox2").Handle);
        EXPECT_EQ(Sim.Get("Form1.Label3").FocusControl, Sim.Get("Form1.ComboBox3").Handle);
        EXPECT_EQ(Sim.Get("Form1.Label1").FocusControl, 0u);
    });
    Program.RunUntil(T(7, 30, 2));
    EXPECT_EQ(Sim.UnrunSteps(), std::vector<std::string>{});
}

// Each kind of control in its own colours, from the desktop's palette as a
// whole: the lists' fields in the window colour with the window-text
// colour, the form in the button face, the labels' text in the window
// text, the buttons' in the button text (their face is the desktop's, so
// no colour of their own reaches them, nor a label's). The alert's named
// colours stay as they are on any desktop.
struct Scheme {
    const char* Name;
    vcl::TSystemColors Colors;
};
const Scheme Schemes[] = {
    {"classic", {}},
    {"dark", {.BtnFace = 0x303030, .BtnText = 0xF0F0F0, .Window = 0x202020, .WindowText = 0xE0E0E0}},
    {"light", {.BtnFace = 0xEFEBE7, .BtnText = 0x101010, .Window = 0xFFFFFF, .WindowText = 0x202020}},
};

class Colours : public testing_support::BusAt0745, public testing::WithParamInterface<Scheme> {};

TEST_P(Colours, ControlsTakeTheirKindsColoursFromTheDesktopsPalette)
{
    const vcl::TSystemColors& c = GetParam().Colors;
    Sim.SetSystemColors(c);
    Step(T(7, 30, 1), [&] {
        for (const char* list : {"Form1.ComboBox1", "Form1.ComboBox2", "Form1.ComboBox3"}) {
            EXPECT_EQ(Sim.Get(list).Color, c.Window) << list;
            EXPECT_EQ(Sim.Get(list).Font.Color, c.WindowText) << list;
        }
        EXPECT_EQ(Sim.Get("Form1").Color, c.BtnFace);
        for (const char* label : {"Form1.Label1", "Form1.Label2", "Form1.Label4"})
            EXPECT_EQ(Sim.Get(label).Font.Color, c.WindowText) << label;
        for (const char* button : {"Form1.Button1", "Form1.Button2"})
            EXPECT_EQ(Sim.Get(button).Font.Color, c.BtnText) << button;
        for (const char* unfilled : {"Form1.Button1", "Form1.Button2", "Form1.Label1", "Form1.Label2"})
            EXPECT_EQ(Sim.Get(unfilled).ColorChanges, 0) << unfilled;
    });
    // The alert: black or white, lime text, the button the desktop's;
    // navy at the departure; the about box over it in the desktop's.
    Step(T(7, 35, 1), [&] {
        const vcl::TColor form = Sim.Get("Form2").Color;
        EXPECT_TRUE(form == vcl::clBlack || form == vcl::clWhite) << std::hex << form;
        EXPECT_EQ(Sim.Get("Form2.Label1").Font.Color, vcl::clLime);
        EXPECT_EQ(Sim.Get("Form2.Button1").Font.Color, c.BtnText);
    });
    Step(T(7, 45, 1), [&] {
        EXPECT_EQ(Sim.Get("Form2").Color, vcl::clNavy);
        EXPECT_TRUE(Sim.ClickTrayIcon(Mouse::Right));
        Step(Sim.Clock(), [&] { EXPECT_TRUE(Sim.ChooseMenuItem(1)); });
    });
    Step(T(7, 45, 3), [&] {
        EXPECT_EQ(Sim.Get("Form3").Color, c.BtnFace);
        for (const char* label : {"Form3.Label1", "Form3.Label4", "Form3.Label5"})
            EXPECT_EQ(Sim.Get(label).Font.Color, c.WindowText) << label;
        EXPECT_EQ(Sim.Get("Form3.Button1").Font.Color, c.BtnText);
    });
    Program.RunUntil(T(7, 45, 4));
    EXPECT_EQ(Sim.UnrunSteps(), std::vector<std::string>{});
}

// The user picks a dark theme while the alert is open: every window takes
// its colours at once, the alert's own stay.
TEST_F(WindowOrder, AThemeChosenWhileRunningRecoloursEveryWindow)
{
    const vcl::TSystemColors& dark = Schemes[1].Colors;
    Step(T(7, 35, 1), [&] { Sim.SetSystemColors(dark); });
    Step(T(7, 35, 2), [&] {
        EXPECT_EQ(Sim.Get("Form1").Color, dark.BtnFace);
        EXPECT_EQ(Sim.Get("Form1.ComboBox1").Color, dark.Window);
        EXPECT_EQ(Sim.Get("Form1.ComboBox1").Font.Color, dark.WindowText);
        EXPECT_EQ(Sim.Get("Form1.Label1").Font.Color, dark.WindowText);
        EXPECT_EQ(Sim.Get("Form1.Button1").Font.Color, dark.BtnText);
        EXPECT_EQ(Sim.Get("Form2.Button1").Font.Color, dark.BtnText);
        EXPECT_EQ(Sim.Get("Form2.Label1").Font.Color, vcl::clLime);
        const vcl::TColor alert = Sim.Get("Form2").Color;
        EXPECT_TRUE(alert == vcl::clBlack || alert == vcl::clWhite) << std::hex << alert;
    });
    Program.RunUntil(T(7, 35, 3));
    EXPECT_EQ(Sim.UnrunSteps(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Palettes, Colours, testing::ValuesIn(Schemes),
                         [](const testing::TestParamInfo<Scheme>& info) { return std::string(info.param.Name); });

}  // namespace
