// Where the keyboard goes back when the window system gives it to no
// window of the program: to none at all, or to another program's window
// opened after ours; played on the simulator.
#include "platform/Application.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"
#include "platform/sim/SimBackend.h"
#include "tests/platform/OnSimulator.h"

#include <gtest/gtest.h>

#include <utility>

using namespace vcl;

namespace {

class KeyboardAway : public OnSimulator {
protected:
    // A form with a button, shown; the first form made is the main form.
    TForm* Shown(const char* name, TFormStyle style, TBorderStyle border, TWindowState state)
    {
        auto* form = new TForm(Application);
        form->Name = name;
        if (!Screen->MainForm())
            Screen->SetMainForm(form);
        auto* button = new TButton(form);
        button->Name = "Button";
        button->SetParent(form);
        form->SetActiveControl(button);
        form->SetFormStyle(style);
        form->SetBorderStyle(border);
        form->SetWindowState(state);
        form->Show();
        return form;
    }
    std::string Active() const
    {
        const auto* w = Sim.ActiveWindow();
        return w ? w->Name : "";
    }
};

// Which form takes the keyboard back, by what has it and where the keyboard
// went: another program's window takes it from a stay-on-top form only when
// a stay-on-top form fills the screen (nothing else can be seen to type
// into); a window manager that gives it to none leaves no stay-on-top form
// deaf. A plain form lets either be.
TEST_F(KeyboardAway, ComesBackToAStayOnTopFormThatFillsTheScreen)
{
    struct Case {
        const char* What;
        TFormStyle Style;
        TBorderStyle Border;
        TWindowState State;
        bool ToAnotherProgram;
        bool Back;
    } cases[] = {
        {"full screen, stay-on-top; another program", fsStayOnTop, bsNone, wsMaximized, true, true},
        {"full screen, stay-on-top; none", fsStayOnTop, bsNone, wsMaximized, false, true},
        {"small, stay-on-top; another program", fsStayOnTop, bsNone, wsNormal, true, false},
        {"small, stay-on-top; none", fsStayOnTop, bsNone, wsNormal, false, true},
        {"maximised with a frame, stay-on-top; another program", fsStayOnTop, bsSizeable, wsMaximized, true,
         false},
        {"full screen, plain; another program", fsNormal, bsNone, wsMaximized, true, false},
        {"full screen, plain; none", fsNormal, bsNone, wsMaximized, false, false},
    };
    Shown("Main", fsNormal, bsSizeable, wsNormal);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TForm* form = Shown("Form", c.Style, c.Border, c.State);
        RunFor(300);
        ASSERT_EQ(Active(), "Form");
        const int asked = Sim.Get("Form").Activations;
        if (c.ToAnotherProgram)
            Sim.KeyboardToAnotherProgram();
        else
            Sim.DropKeyboard();
        RunFor(300);
        EXPECT_EQ(Active(), c.Back ? "Form" : "");
        EXPECT_EQ(Sim.Get("Form").Activations, asked + (c.Back ? 1 : 0));
        if (c.Back) {
            EXPECT_EQ(Sim.Focused(), Sim.Get("Form.Button").Handle);
        }
        delete form;
    }
}

// A box opened over the full-screen form has the keyboard back from
// another program's window, and the form after the box.
TEST_F(KeyboardAway, ComesBackToTheBoxOverTheFullScreenForm)
{
    TForm* alert = Shown("Alert", fsStayOnTop, bsNone, wsMaximized);
    alert->Hide();
    auto* box = new TForm(Application);
    box->Name = "Box";
    int opened = 0;
    auto* opener = new TTimer(Application);
    opener->Interval = 100;
    opener->OnTimer = [&](TObject*) {
        switch (opened++) {
        case 0: alert->ShowModal(); break;
        case 1: box->ShowModal(); break;
        default: break;
        }
    };
    Sim.At(After(250), [&] {
        EXPECT_EQ(Active(), "Box");
        EXPECT_TRUE(box->StaysOnTop());
        Sim.KeyboardToAnotherProgram();
    });
    Sim.At(After(500), [&] {
        EXPECT_EQ(Active(), "Box");
        box->Close();
    });
    Sim.At(After(700), [&] {
        EXPECT_EQ(Active(), "Alert");
        Sim.KeyboardToAnotherProgram();
    });
    Sim.At(After(900), [&] {
        EXPECT_EQ(Active(), "Alert");
        alert->Close();
    });
    RunFor(1000);
}

// The word that another program's window has the keyboard may be older
// than the activation of a form of ours the window system reported since
// (the main window, brought up by the window manager): that one keeps it.
TEST_F(KeyboardAway, AnOlderWordTakesNothingFromAFormOfOursActivatedSince)
{
    Shown("Main", fsNormal, bsSizeable, wsNormal);
    Shown("Alert", fsStayOnTop, bsNone, wsMaximized);
    Sim.At(After(100), [&] {
        EXPECT_EQ(Active(), "Alert");
        EXPECT_TRUE(Sim.Activate("Main"));
        Sim.Report(Application->Handle(), CN_NOACTIVEWINDOW, KeyboardWithAnotherProgram);
    });
    Sim.At(After(400), [&] {
        EXPECT_EQ(Active(), "Main");
        // A word that is true now is heeded.
        Sim.KeyboardToAnotherProgram();
    });
    RunFor(700);
    EXPECT_EQ(Active(), "Alert");
}

// Two programs that each insist on the keyboard (here: another program's
// window taking it every 10 ms for a second) make the full-screen form ask
// for it back at once and then at most once every ActivationInterval, in
// whatever loop runs; it has it when they stop.
TEST_F(KeyboardAway, AnotherProgramInsistingMakesNoStorm)
{
    TForm* alert = Shown("Alert", fsStayOnTop, bsNone, wsMaximized);
    alert->Hide();
    bool opened = false;
    auto* opener = new TTimer(Application);
    opener->Interval = 50;
    opener->OnTimer = [&](TObject*) {
        if (!std::exchange(opened, true))
            alert->ShowModal();
    };
    int asked = 0;
    Sim.At(After(200), [&] { asked = Sim.Get("Alert").Activations; });
    for (int ms = 300; ms < 1300; ms += 10)
        Sim.At(After(ms), [&] { Sim.KeyboardToAnotherProgram(); });
    Sim.At(After(1700), [&] {
        EXPECT_EQ(Active(), "Alert");
        const int requests = Sim.Get("Alert").Activations - asked;
        EXPECT_GE(requests, 2);
        EXPECT_LE(requests, 1 + 1000 / static_cast<int>(TApplication::ActivationInterval) + 1);
        alert->Close();
    });
    RunFor(1800);
}

}  // namespace
