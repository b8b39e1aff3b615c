// Living in the tray: the hide button, the icon's click and menu, and the
// alert's two tray steps, played on the simulator.
#include "alert/Unit2.h"
#include "main/Unit1.h"
#include "tests/support/SimProgram.h"

#include <gtest/gtest.h>

using testing_support::SimProgram;
using Mouse = vcl::SimBackend::Mouse;

namespace {

enum class Residence { OnScreen, InTray, Alerting };

std::ostream& operator<<(std::ostream& out, Residence r)
{
    return out << (r == Residence::OnScreen ? "on screen" : r == Residence::InTray ? "in the tray" : "alerting");
}

class Residing : public testing_support::BusAt0745 {
protected:
    bool MainShowing() const { return Sim.Get("Form1").Showing(); }
    bool TaskbarButton() const { return Sim.Get("Form1").InTaskbar; }
    bool TrayIcon() const { return !Sim.TrayIcons().empty(); }
    bool AlertShowing() const { return Sim.Find("Form2") && Sim.Get("Form2").Showing(); }
    // The residence state, from what a person sees; fails on a mixture.
    Residence Now() const
    {
        if (MainShowing() && TaskbarButton() && !TrayIcon() && !AlertShowing())
            return Residence::OnScreen;
        if (!MainShowing() && !TaskbarButton() && TrayIcon() && !AlertShowing())
            return Residence::InTray;
        if (MainShowing() && !TaskbarButton() && TrayIcon() && AlertShowing())
            return Residence::Alerting;
        ADD_FAILURE() << "no residence state: main " << MainShowing() << ", button " << TaskbarButton()
                      << ", icon " << TrayIcon() << ", alert " << AlertShowing();
        return Residence::OnScreen;
    }
    void HideToTray() { EXPECT_TRUE(Sim.Click("Form1.Button2")); }
    // Brought back during an alert: the main window with its taskbar
    // button, the icon gone, and the alert still modal over it.
    void ExpectBackBehindTheAlert() const
    {
        EXPECT_TRUE(MainShowing());
        EXPECT_TRUE(TaskbarButton());
        EXPECT_FALSE(TrayIcon());
        EXPECT_TRUE(AlertShowing());
        EXPECT_FALSE(Sim.Get("Form1").Enabled);  // the alert is still modal
        // The foreground call went on to the alert, which keeps the keyboard.
        EXPECT_EQ(Sim.ActiveWindow()->Handle, Sim.Get("Form2").Handle);
    }
};

TEST_F(Residing, StartsOnScreenWithOneRefusedDeletion)
{
    Step(T(7, 30, 1), [&] {
        EXPECT_EQ(Now(), Residence::OnScreen);
        ASSERT_EQ(Sim.TrayCalls().size(), 1u);
        EXPECT_EQ(Sim.TrayCalls()[0].Command, vcl::TrayCommand::Delete);
        EXPECT_FALSE(Sim.TrayCalls()[0].Accepted);
    });
    Program.RunUntil(T(7, 30, 2));
}

TEST_F(Residing, HideThenALeftClickOrTheMenuBringsItBack)
{
    Step(T(7, 30, 1), [&] { HideToTray(); });
    Step(T(7, 30, 2), [&] {
        EXPECT_EQ(Now(), Residence::InTray);
        EXPECT_TRUE(Sim.ClickTrayIcon());
    });
    Step(T(7, 30, 3), [&] {
        EXPECT_EQ(Now(), Residence::OnScreen);
        HideToTray();
    });
    Step(T(7, 30, 4), [&] {
        EXPECT_EQ(Now(), Residence::InTray);
        Sim.SetCursor({1000, 750});
        EXPECT_TRUE(Sim.ClickTrayIcon(Mouse::Right));
    });
    Step(T(7, 30, 5), [&] {
        const auto* menu = Sim.OpenMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->MenuAt, (vcl::TPoint{1000, 750}));
        ASSERT_EQ(menu->MenuItems.size(), 2u);
        EXPECT_EQ(menu->MenuItems[0].Caption.Shown.ToUtf8(), "Active(A)");
        EXPECT_EQ(menu->MenuItems[1].Caption.Shown.ToUtf8(), "About(B)");
        EXPECT_EQ(Now(), Residence::InTray);
        EXPECT_TRUE(Sim.ChooseMenuItem(0));
    });
    Step(T(7, 30, 6), [&] { EXPECT_EQ(Now(), Residence::OnScreen); });
    Program.RunUntil(T(7, 30, 7));
}

// A panel that draws the icon's menu itself (StatusNotifierItem) shows the
// same two items, and its choices do what the program's own menu does.
TEST_F(Residing, APanelsOwnDrawingOfTheMenuBringsItBackAndOpensTheAboutBox)
{
    Step(T(7, 30, 1), [&] { HideToTray(); });
    Step(T(7, 30, 2), [&] {
        ASSERT_EQ(Sim.TrayMenus().size(), 1u);
        const auto& items = Sim.TrayMenus().begin()->second;
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[0].Caption.Shown.ToUtf8(), "Active(A)");
        EXPECT_EQ(items[1].Caption.Shown.ToUtf8(), "About(B)");
        EXPECT_TRUE(items[0].Enabled && items[1].Enabled);
        EXPECT_TRUE(Sim.ChooseTrayMenuItem(1));
    });
    Step(T(7, 30, 3), [&] {
        EXPECT_TRUE(Sim.Get("Form3").Showing());
        EXPECT_EQ(Sim.OpenMenu(), nullptr);
        EXPECT_TRUE(Sim.Click("Form3.Button1"));
    });
    Step(T(7, 30, 4), [&] {
        EXPECT_EQ(Sim.Find("Form3"), nullptr);
        EXPECT_EQ(Now(), Residence::InTray);
        EXPECT_TRUE(Sim.ChooseTrayMenuItem(0));
    });
    Step(T(7, 30, 5), [&] { EXPECT_EQ(Now(), Residence::OnScreen); });
    Program.RunUntil(T(7, 30, 6));
}

// Without a tray host, hiding only minimises, with the taskbar button as
// the way back; where the desktop leads to no minimised window either
// (Wayland), the window stays on the screen: never lost. The alert's
// acknowledgement likewise.
TEST_F(Residing, WithoutATrayHostHidingNeverLosesTheWindow)
{
    for (bool reachable : {true, false}) {
        SCOPED_TRACE(reachable ? "minimised windows listed" : "minimised windows not listed");
        SimProgram program(testing_support::At(7, 34, 50));
        program.WriteFile("time.dat", "07:45\r\n");
        program.WriteFile("trans.dat", "\x83\x6F\x83\x58\r\n");
        vcl::SimBackend& sim = program.Sim;
        sim.SetTrayHost(false);
        sim.SetMinimizedWindowsReachable(reachable);
        auto expectWayBack = [&] {
            const auto& main = sim.Get("Form1");
            EXPECT_TRUE(main.InTaskbar);
            EXPECT_EQ(main.Showing(), !reachable);
            EXPECT_EQ(main.Minimized, reachable);
        };
        sim.At(sim.Time(7, 34, 51), [&] { EXPECT_TRUE(sim.Click("Form1.Button2")); });
        sim.At(sim.Time(7, 34, 52), expectWayBack);
        sim.At(sim.Time(7, 35, 3), [&] { EXPECT_TRUE(sim.Click("Form2.Button1")); });
        sim.At(sim.Time(7, 35, 4), expectWayBack);
        program.RunUntil(sim.Time(7, 35, 5));
    }
}

TEST_F(Residing, AnAlertFromEitherStateShowsTheMainWindowBehindItAndEndsInTheTray)
{
    for (bool fromTray : {false, true}) {
        SCOPED_TRACE(fromTray ? "from the tray" : "from the screen");
        SimProgram program(testing_support::At(7, 34, 50));
        program.WriteFile("time.dat", "07:45\r\n");
        program.WriteFile("trans.dat", "\x83\x6F\x83\x58\r\n");
        vcl::SimBackend& sim = program.Sim;
        auto now = [&] {
            const auto& main = sim.Get("Form1");
            return std::make_tuple(main.Showing(), main.InTaskbar, !sim.TrayIcons().empty(),
                                   sim.Find("Form2") && sim.Get("Form2").Showing());
        };
        if (fromTray)
            sim.At(sim.Time(7, 34, 51), [&] { sim.Click("Form1.Button2"); });
        sim.At(sim.Time(7, 34, 59), [&] { EXPECT_EQ(now(), std::make_tuple(!fromTray, !fromTray, fromTray, false)); });
        sim.At(sim.Time(7, 35, 3), [&] {
            EXPECT_EQ(now(), std::make_tuple(true, false, true, true));
            EXPECT_EQ(sim.Text("Form2.Label1"), "あと10分でバスがでるよ");
            EXPECT_TRUE(sim.Click("Form2.Button1"));
        });
        sim.At(sim.Time(7, 35, 4), [&] {
            // In the tray: the focus step after the acknowledgement neither
            // showed nor raised the main window.
            EXPECT_EQ(now(), std::make_tuple(false, false, true, false));
            EXPECT_EQ(sim.Find("Form2"), nullptr);
            EXPECT_EQ(AlarmArmed, 0);
        });
        program.RunUntil(sim.Time(7, 35, 5));
    }
}

TEST_F(Residing, ClickingTheIconDuringAnAlertBringsTheButtonBackAndKeepsTheAlert)
{
    Step(T(7, 35, 2), [&] {
        EXPECT_EQ(Now(), Residence::Alerting);
        EXPECT_TRUE(Sim.ClickTrayIcon());
    });
    Step(T(7, 35, 3), [&] {
        ExpectBackBehindTheAlert();
        EXPECT_TRUE(Sim.Click("Form2.Button1"));
    });
    Step(T(7, 35, 4), [&] { EXPECT_EQ(Now(), Residence::InTray); });
    Program.RunUntil(T(7, 35, 5));
}

TEST_F(Residing, ClosingTheAlertThroughTheWindowManagerAcknowledgesIt)
{
    Step(T(7, 35, 2), [&] {
        EXPECT_EQ(Now(), Residence::Alerting);
        EXPECT_TRUE(Sim.Close("Form2"));
    });
    Step(T(7, 35, 3), [&] {
        EXPECT_EQ(Now(), Residence::InTray);
        EXPECT_EQ(Form2, nullptr);
        EXPECT_EQ(AlarmArmed, 0);
    });
    Program.RunUntil(T(7, 35, 4));
}

TEST_F(Residing, WithoutATrayHostHidingOnlyMinimisesAndKeepsTheButton)
{
    Sim.SetTrayHost(false);
    Step(T(7, 30, 1), [&] { HideToTray(); });
    Step(T(7, 30, 2), [&] {
        EXPECT_FALSE(MainShowing());
        EXPECT_TRUE(Sim.Get("Form1").Minimized);
        EXPECT_TRUE(TaskbarButton());
    });
    Program.RunUntil(T(7, 30, 3));
}

// The tray host dies while the program lives in the tray: the taskbar
// button comes back as the way back, and goes again when a host returns
// and shows the icon, which stayed added. An alert and its answer in
// between still end in the tray.
TEST_F(Residing, ATrayHostThatGoesLeavesTheTaskbarButtonUntilOneComes)
{
    Step(T(7, 30, 1), [&] { HideToTray(); });
    Step(T(7, 30, 2), [&] {
        EXPECT_EQ(Now(), Residence::InTray);
        Sim.SetTrayHost(false);
    });
    Step(T(7, 30, 3), [&] {
        EXPECT_FALSE(MainShowing());
        EXPECT_TRUE(Sim.Get("Form1").Minimized);
        EXPECT_TRUE(TaskbarButton());
        EXPECT_TRUE(TrayIcon());
        Sim.SetTrayHost(true);
    });
    Step(T(7, 30, 4), [&] {
        EXPECT_EQ(Now(), Residence::InTray);
        EXPECT_EQ(Sim.TrayCalls().back().Command, vcl::TrayCommand::Add);
        Sim.SetTrayHost(false);
    });
    // The alert opens with no host; its answer minimises with the button.
    Step(T(7, 35, 2), [&] {
        EXPECT_TRUE(AlertShowing());
        EXPECT_TRUE(Sim.Click("Form2.Button1"));
    });
    Step(T(7, 35, 3), [&] {
        EXPECT_FALSE(MainShowing());
        EXPECT_TRUE(TaskbarButton());
        Sim.SetTrayHost(true);
    });
    Step(T(7, 35, 4), [&] { EXPECT_EQ(Now(), Residence::InTray); });
    // On screen, a host that comes or goes changes nothing.
    Step(T(7, 35, 5), [&] { EXPECT_TRUE(Sim.ClickTrayIcon()); });
    Step(T(7, 35, 6), [&] {
        EXPECT_EQ(Now(), Residence::OnScreen);
        Sim.SetTrayHost(false);
    });
    Step(T(7, 35, 7), [&] { EXPECT_EQ(Now(), Residence::OnScreen); });
    Program.RunUntil(T(7, 35, 8));
}

// Where the desktop leads back to no minimised window (Wayland), a tray
// host that goes while the program lives in the tray brings the window
// back on the screen, with its taskbar entry; a host that comes again
// takes the entry and leaves the window, as when the program was hidden
// with no host at all.
TEST_F(Residing, WhereMinimisedWindowsAreNotListedAHostThatGoesBringsTheWindowBack)
{
    Sim.SetMinimizedWindowsReachable(false);
    Step(T(7, 30, 1), [&] { HideToTray(); });
    Step(T(7, 30, 2), [&] {
        EXPECT_EQ(Now(), Residence::InTray);
        Sim.SetTrayHost(false);
    });
    Step(T(7, 30, 3), [&] {
        EXPECT_TRUE(MainShowing());
        EXPECT_FALSE(Sim.Get("Form1").Minimized);
        EXPECT_TRUE(TaskbarButton());
        Sim.SetTrayHost(true);
    });
    Step(T(7, 30, 4), [&] {
        EXPECT_TRUE(MainShowing());
        EXPECT_FALSE(TaskbarButton());
        EXPECT_TRUE(TrayIcon());
        EXPECT_TRUE(Sim.ClickTrayIcon());
    });
    Step(T(7, 30, 5), [&] { EXPECT_EQ(Now(), Residence::OnScreen); });
    Program.RunUntil(T(7, 30, 6));
}

// A second start in the same list folder, in each residence state: the
// shell's word of it brings the window back as the tray's restore does,
// and to the front; an alert stays in front of it.
TEST_F(Residing, AnotherStartBringsItBackToTheFrontInEveryState)
{
    const auto activations = [&] { return Sim.Get("Form1").Activations; };
    int activationsBefore = 0;
    // On screen, with the combo box holding the keyboard; then in the tray.
    for (const Residence before : {Residence::OnScreen, Residence::InTray}) {
        const bool onScreen = before == Residence::OnScreen;
        Step(T(7, 30, onScreen ? 1 : 3), [&, before] {
            EXPECT_EQ(Now(), before);
            activationsBefore = activations();
            EXPECT_TRUE(Sim.StartAgain());
        });
        Step(T(7, 30, onScreen ? 2 : 4), [&] {
            EXPECT_EQ(Now(), Residence::OnScreen);
            EXPECT_GT(activations(), activationsBefore);
            EXPECT_EQ(Sim.ActiveWindow()->Handle, Sim.Get("Form1").Handle);
            HideToTray();
        });
    }
    Step(T(7, 35, 2), [&] {
        EXPECT_EQ(Now(), Residence::Alerting);
        EXPECT_TRUE(Sim.StartAgain());
    });
    Step(T(7, 35, 3), [&] {
        ExpectBackBehindTheAlert();
        EXPECT_TRUE(Sim.Click("Form2.Button1"));
    });
    Step(T(7, 35, 4), [&] { EXPECT_EQ(Now(), Residence::InTray); });
    Program.RunUntil(T(7, 35, 5));
}

// A burst of starts in each of the program's loops -- the main loop in the
// tray, the tray menu's, the about box's over the alert, the alert's --
// brings it to the front once, then four times a second while it goes on;
// the alert keeps flashing and counting meanwhile.
TEST_F(Residing, ABurstOfStartsIsOneActivationInEveryLoop)
{
    const auto activations = [&] {
        int sum = 0;
        for (const char* form : {"Form1", "Form2", "Form3"})
            if (const auto* w = Sim.Find(form))
                sum += w->Activations;
        return sum;
    };
    // What one start does, alone.
    auto one = std::make_shared<int>();
    Step(T(7, 30, 2), [&, one] {
        *one = activations();
        EXPECT_TRUE(Sim.StartAgain());
    });
    Step(T(7, 30, 3), [&, one] {
        *one = activations() - *one;
        EXPECT_GT(*one, 0);
        HideToTray();
    });
    struct Loop {
        const char* name;
        vcl::TDateTime at;
        std::function<void()> open, close;
    } loops[] = {
        {"the main loop, in the tray", T(7, 30, 10), [] {}, [&] { HideToTray(); }},
        {"the tray menu's", T(7, 31, 10), [&] { EXPECT_TRUE(Sim.ClickTrayIcon(Mouse::Right)); },
         [&] {
             EXPECT_TRUE(Sim.ChooseMenuItem(-1));
             HideToTray();
         }},
        {"the about box's over the alert", T(7, 35, 10), [&] { EXPECT_TRUE(Sim.DoubleClickTrayIcon()); },
         [&] { EXPECT_TRUE(Sim.Click("Form3.Button1")); }},
        {"the alert's", T(7, 36, 10), [] {}, [] {}},
    };
    for (const Loop& loop : loops) {
        auto before = std::make_shared<int>();
        auto flashes = std::make_shared<int>();
        Step(vcl::TDateTime(loop.at.LocalMs() - 5000), loop.open);
        Step(loop.at, [&, before, flashes] {
            *before = activations();
            if (const auto* alert = Sim.Find("Form2"))
                *flashes = alert->ColorChanges;
            for (int i = 0; i < 10000; ++i)
                EXPECT_TRUE(Sim.StartAgain());
        });
        for (int ms = 10; ms < 1000; ms += 10)
            Step(vcl::TDateTime(loop.at.LocalMs() + ms), [&] { EXPECT_TRUE(Sim.StartAgain()); });
        Step(vcl::TDateTime(loop.at.LocalMs() + 2000), [&, before, flashes, one] {
            SCOPED_TRACE(loop.name);
            // At 0, 0.25, 0.5, 0.75 and 1 s.
            EXPECT_EQ(activations() - *before, 5 * *one);
            if (const auto* alert = Sim.Find("Form2")) {
                EXPECT_GE(alert->ColorChanges - *flashes, 3);
            }
            loop.close();
        });
    }
    Step(T(7, 37, 3), [&] { EXPECT_EQ(Sim.Text("Form2.Label1"), "あと8分でバスがでるよ"); });
    Program.RunUntil(T(7, 37, 4));
}

}  // namespace
