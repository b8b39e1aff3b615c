// The application's loops: guards, timers in nested loops, modal shows.
#include "platform/Application.h"
#include "platform/ExtCtrls.h"
#include "platform/sim/SimBackend.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vcl;

namespace {

class Loop : public testing::Test {
protected:
    SimBackend Sim{TDateTime::Encode(2026, 12, 1, 7, 0)};
    PlatformSession Session{Sim};

    TDateTime After(int ms) { return TDateTime(Sim.Clock().LocalMs() + ms); }
    // Handles messages until the stop time.
    void RunFor(int ms)
    {
        Sim.StopAt(After(ms));
        try {
            for (;;)
                Application->HandleMessage();
        } catch (const SimStop&) {
        }
    }
    TTimer* Every(int ms, std::function<void()> f)
    {
        auto* t = new TTimer(Application);
        t->Interval = ms;
        t->OnTimer = [f](TObject*) { f(); };
        return t;
    }
};

TEST_F(Loop, GuardShowsExceptionsDropsAbortAndPassesOthersOn)
{
    Application->Title = SJ("題");
    Application->Guard([] { throw EAbort(); });
    EXPECT_TRUE(Sim.MessageBoxes().empty());

    Sim.At(After(1000), [&] {
        ASSERT_EQ(Sim.MessageBoxes().size(), 1u);
        EXPECT_EQ(Sim.MessageBoxes()[0]->TextUtf8(), "壊れた.");
        EXPECT_EQ(Sim.MessageBoxes()[0]->Caption.ToUtf8(), "題");
        Sim.Dismiss();
    });
    Application->Guard([] { throw Exception(SJ("壊れた")); });
    EXPECT_TRUE(Sim.MessageBoxes().empty());
    EXPECT_THROW(Application->Guard([] { throw std::runtime_error("not ours"); }), std::runtime_error);
}

TEST_F(Loop, TimersFireInNestedLoopsAtTheirOwnPace)
{
    std::vector<std::string> seen;
    auto* form = new TForm(Application);
    Every(500, [&] { seen.push_back("flash"); });
    bool opened = false;
    Every(1200, [&] {
        seen.push_back("tick");
        if (!opened) {
            opened = true;
            form->ShowModal();  // ticks and flashes go on inside
            seen.push_back("modal returned");
        }
    });
    Sim.At(After(3000), [&] { form->Close(); });
    RunFor(3700);
    // Flashes at every 500 ms, ticks at 1200, 2400 and 3600; the close at
    // 3000 is seen once the message in hand (the 3000 flash) is handled.
    EXPECT_EQ(seen, (std::vector<std::string>{"flash", "flash", "tick", "flash", "flash", "tick", "flash", "flash",
                                              "modal returned", "flash", "tick"}));
}

TEST_F(Loop, ErrorRaisedByATimerEndsOnlyThatTick)
{
    int ticks = 0;
    Every(1000, [&] {
        ++ticks;
        if (ticks == 1)
            throw Exception("once");
    });
    Sim.At(After(2500), [&] { Sim.Dismiss(); });
    RunFor(3500);
    // The box's own loop kept the timer going.
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(Sim.Log().front(), "07:00:01.000 message box [] once.");
}

TEST_F(Loop, ModalShowDisablesTheOthersAndAFormDestroyedInItsLoopEndsIt)
{
    auto* main = new TForm(Application);
    main->Name = "Main";
    main->Show();
    auto* dialog = new TForm(Application);
    dialog->Name = "Dialog";
    int result = -1;
    Every(100, [&] {
        if (result == -1) {
            result = -2;
            result = dialog->ShowModal();
        }
    });
    Sim.At(After(500), [&] {
        EXPECT_FALSE(Sim.Get("Main").Enabled);
        EXPECT_TRUE(Sim.Get("Dialog").Visible);
        EXPECT_FALSE(Sim.Click("Main"));
        delete dialog;
    });
    Sim.At(After(600), [&] { EXPECT_TRUE(Sim.Get("Main").Enabled); });
    RunFor(700);
    EXPECT_EQ(result, mrCancel);
}

TEST_F(Loop, ClosingTheMainFormQuitsEveryLoop)
{
    TForm* main = nullptr;
    Application->CreateForm(main);
    EXPECT_EQ(Application->MainForm(), main);
    auto* dialog = new TForm(Application);
    Every(100, [&] { dialog->ShowModal(); });
    Sim.At(After(500), [&] { Application->Terminate(); });
    Sim.StopAt(After(60000));
    Application->Run();
    EXPECT_TRUE(Application->Terminated());
    EXPECT_FALSE(dialog->Visible());
}

}  // namespace
