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

// Each kind of control in its own colours: the lists' fields in the window
// colour with the window-text colour, the form in the button face; buttons
// keep the desktop's face and labels show the form's, so neither is
// filled with a colour of its own.
TEST_F(WindowOrder, ControlsTakeTheirKindsColours)
{
    Step(T(7, 30, 1), [&] {
        for (const char* list : {"Form1.ComboBox1", "Form1.ComboBox2", "Form1.ComboBox3"}) {
            EXPECT_EQ(Sim.Get(list).Color, vcl::clWindow) << list;
            EXPECT_EQ(Sim.Get(list).Font.Color, vcl::clWindowText) << list;
        }
        EXPECT_EQ(Sim.Get("Form1").Color, vcl::clBtnFace);
        for (const char* unfilled : {"Form1.Button1", "Form1.Button2", "Form1.Label1", "Form1.Label2"})
            EXPECT_EQ(Sim.Get(unfilled).ColorChanges, 0) << unfilled;
    });
    Program.RunUntil(T(7, 30, 2));
    EXPECT_EQ(Sim.UnrunSteps(), std::vector<std::string>{});
}

}  // namespace
