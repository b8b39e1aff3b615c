// The message loop: guards, receivers, posted messages, timers in nested
// loops, modal shows and who may take input.
#include "platform/Application.h"
#include "platform/ExtCtrls.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"
#include "platform/Windows.h"
#include "platform/sim/SimBackend.h"
#include "tests/platform/OnSimulator.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vcl;

namespace {

class Loop : public OnSimulator {
protected:
    TTimer* Every(int ms, std::function<void()> f)
    {
        auto* t = new TTimer(Application);
        t->Interval = ms;
        t->OnTimer = [f](TObject*) { f(); };
        return t;
    }
    // A form with a button that counts its clicks.
    TForm* FormWithButton(const char* name, int& clicks)
    {
        auto* form = new TForm(Application);
        form->Name = name;
        auto* button = new TButton(form);
        button->Name = "Button";
        button->OnClick = [&clicks](TObject*) { ++clicks; };
        button->SetParent(form);
        return form;
    }
    int ErrorBoxes() const
    {
        return static_cast<int>(std::count_if(Sim.Log().begin(), Sim.Log().end(), [](const std::string& line) {
            return line.find("message box [") != std::string::npos;
        }));
    }
};

TEST_F(Loop, GuardShowsExceptionsDropsAbortAndPassesOthersOn)
{
    MessageLoop& loop = MessageLoop::Current();
    Application->Title = SJ("題");
    loop.Guard([] { throw EAbort(); });
    EXPECT_TRUE(Sim.MessageBoxes().empty());

    Sim.At(After(1000), [&] {
        ASSERT_EQ(Sim.MessageBoxes().size(), 1u);
        EXPECT_EQ(Sim.MessageBoxes()[0]->TextUtf8(), "壊れた.");
        EXPECT_EQ(Sim.MessageBoxes()[0]->Caption.ToUtf8(), "題");
        Sim.Dismiss();
    });
    loop.Guard([] { throw Exception(SJ("壊れた")); });
    EXPECT_TRUE(Sim.MessageBoxes().empty());
    EXPECT_THROW(loop.Guard([] { throw std::runtime_error("not ours"); }), std::runtime_error);
}

// A message box sounds its kind's beep once, as it opens; with no caption
// of its own it has the application's title.
TEST_F(Loop, AMessageBoxBeepsOnceWithItsKindAndAnEmptyCaptionIsTheTitle)
{
    Application->Title = SJ("題");
    const struct {
        BeepKind Kind;
        const char* Caption;
        std::string Beep, Shown;
    } cases[] = {
        {BeepKind::Default, "", "beep", "題"},
        {BeepKind::Question, "", "beep question", "題"},
        {BeepKind::Error, "確認", "beep error", "確認"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Beep);
        const int before = Sim.BeepCount();
        Sim.At(After(100), [&] {
            ASSERT_EQ(Sim.MessageBoxes().size(), 1u);
            EXPECT_EQ(Sim.MessageBoxes()[0]->Caption.ToUtf8(), c.Shown);
            EXPECT_EQ(Sim.BeepCount(), before + 1);
            EXPECT_EQ(Sim.Log().back().substr(13), c.Beep);
            Sim.Dismiss();
        });
        Application->MessageBox(SJ("本文"), AnsiString::FromUtf8(c.Caption), c.Kind);
        EXPECT_EQ(Sim.BeepCount(), before + 1);
    }
    // The error box beeps as an error.
    Sim.At(After(100), [&] {
        EXPECT_EQ(Sim.Log().back().substr(13), "beep error");
        Sim.Dismiss();
    });
    Application->ShowException(Exception(SJ("壊れた")));
    EXPECT_EQ(Sim.BeepCount(), 4);
}

TEST_F(Loop, HiddenWindowReceivesPostedMessagesInEveryLoopUnderTheGuard)
{
    std::vector<std::string> seen;
    const HWND hidden = AllocateHWnd([&](TMessage& m) {
        seen.push_back(std::to_string(m.Msg - WM_USER) + ":" + std::to_string(m.WParam));
        if (m.WParam == 3)
            throw Exception(SJ("受け手の失敗"));
        m.Result = DefWindowProcA(hidden, m.Msg, m.WParam, m.LParam);
    });
    auto* dialog = new TForm(Application);
    bool opened = false;
    Every(1000, [&] {
        if (opened)
            return;
        opened = true;
        // Posted from inside a handler, delivered by the modal loop.
        EXPECT_TRUE(PostMessageA(hidden, WM_USER + 1, 2, 0));
        EXPECT_TRUE(PostMessageA(hidden, WM_USER + 1, 3, 0));
        dialog->ShowModal();
        seen.push_back("modal returned");
    });
    // Main loop: delivered in order, after the input and steps in hand.
    EXPECT_TRUE(PostMessageA(hidden, WM_USER, 1, 0));
    Sim.At(After(1500), [&] {
        EXPECT_EQ(seen, (std::vector<std::string>{"0:1", "1:2", "1:3"}));
        // The throwing handler was guarded: the error box is up, and the
        // loops go on under it.
        ASSERT_EQ(Sim.MessageBoxes().size(), 1u);
        EXPECT_EQ(Sim.MessageBoxes()[0]->TextUtf8(), "受け手の失敗.");
        Sim.Dismiss();
    });
    Sim.At(After(2000), [&] { dialog->Close(); });
    RunFor(2500);
    EXPECT_EQ(seen.back(), "modal returned");
    EXPECT_EQ(SendMessageA(hidden, WM_USER + 7, 0, 0), 0);

    DeallocateHWnd(hidden);
    EXPECT_FALSE(PostMessageA(hidden, WM_USER, 9, 0));
    EXPECT_EQ(seen.back(), "7:0");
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

// What the user does to a form behind a modal one, or to a disabled or
// hidden control, reaches the layer -- the simulator filters nothing --
// and the layer refuses it.
TEST_F(Loop, OnlyControlsThatMayTakeInputGetIt)
{
    int mainClicks = 0, dialogClicks = 0;
    TForm* main = FormWithButton("Main", mainClicks);
    main->Show();
    TForm* dialog = FormWithButton("Dialog", dialogClicks);
    auto* button = static_cast<TButton*>(main->Controls(0));
    // Steps run while a loop waits; a ticking timer lets the modal loop
    // see its result between them.
    Every(50, [] {});
    Sim.At(After(100), [&] { EXPECT_TRUE(Sim.Click("Main.Button")); });
    Sim.At(After(200), [&] {
        EXPECT_EQ(mainClicks, 1);
        button->Enabled = false;
        EXPECT_TRUE(Sim.Click("Main.Button"));
    });
    Sim.At(After(300), [&] {
        button->Enabled = true;
        button->Visible = false;
        EXPECT_TRUE(Sim.Click("Main.Button"));
    });
    Sim.At(After(400), [&] {
        EXPECT_EQ(mainClicks, 1);
        button->Visible = true;
        dialog->ShowModal();
    });
    Sim.At(After(500), [&] {
        EXPECT_FALSE(Sim.Get("Main").Enabled);
        EXPECT_TRUE(Sim.Click("Main.Button"));
        EXPECT_TRUE(Sim.Close("Main"));
        EXPECT_TRUE(Sim.Click("Dialog.Button"));
    });
    Sim.At(After(600), [&] {
        EXPECT_EQ(mainClicks, 1);
        EXPECT_EQ(dialogClicks, 1);
        EXPECT_TRUE(Sim.Get("Main").Visible);
        dialog->Close();
    });
    Sim.At(After(700), [&] {
        EXPECT_TRUE(Sim.Get("Main").Enabled);
        EXPECT_TRUE(Sim.Click("Main.Button"));
    });
    RunFor(800);
    EXPECT_EQ(mainClicks, 2);
}

TEST_F(Loop, AFormDestroyedInItsModalLoopEndsIt)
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
        delete dialog;
    });
    Sim.At(After(600), [&] { EXPECT_TRUE(Sim.Get("Main").Enabled); });
    RunFor(700);
    EXPECT_EQ(result, mrCancel);
}

// Popping up a menu that is open already, from a handler that runs in its
// loop, leaves that menu open and returns at once.
TEST_F(Loop, AMenuThatIsOpenIsNotOpenedAgain)
{
    auto* menu = new TPopupMenu(Application);
    auto* item = new TMenuItem(menu);
    item->Caption = "Item";
    int clicks = 0;
    item->OnClick = [&clicks](TObject*) { ++clicks; };
    menu->Add(item);
    bool opened = false;
    Every(100, [&] {
        if (!opened) {
            opened = true;
            menu->Popup(1, 2);
        }
    });
    Sim.At(After(300), [&] {
        ASSERT_NE(Sim.OpenMenu(), nullptr);
        const std::size_t windows = Sim.WindowCount();
        menu->Popup(3, 4);
        EXPECT_EQ(Sim.WindowCount(), windows);
        EXPECT_EQ(Sim.OpenMenu()->MenuAt, (TPoint{1, 2}));
        EXPECT_TRUE(Sim.ChooseMenuItem(0));
    });
    RunFor(500);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Sim.OpenMenu(), nullptr);
}

TEST_F(Loop, ClosingTheMainFormQuitsEveryLoop)
{
    TForm* main = nullptr;
    Application->CreateForm(main);
    main->Name = "Main";
    EXPECT_EQ(Application->MainForm(), main);
    auto* dialog = new TForm(Application);
    bool opened = false;
    Every(100, [&] {
        if (!opened) {
            opened = true;
            dialog->ShowModal();
        }
    });
    // The user closes the main form from a handler that runs inside the
    // dialog's modal loop: the dialog's loop ends, then the main loop.
    auto* closer = new TTimer(Application);
    closer->Interval = 500;
    closer->OnTimer = [&](TObject*) {
        closer->Enabled = false;
        main->Close();
    };
    Sim.StopAt(After(60000));
    Application->Run();
    EXPECT_TRUE(Application->Terminated());
    EXPECT_FALSE(dialog->Visible());
    EXPECT_EQ(ErrorBoxes(), 0);
}

TEST_F(Loop, AnotherStartReachesTheApplicationInEveryLoop)
{
    // Unbound, the request is dropped.
    EXPECT_TRUE(Sim.StartAgain());
    RunFor(100);

    std::vector<TObject*> senders;
    Application->OnActivateRequest = [&](TObject* sender) { senders.push_back(sender); };
    auto* dialog = new TForm(Application);
    dialog->Name = "Dialog";
    bool opened = false;
    Every(1000, [&] {
        if (!opened) {
            opened = true;
            dialog->ShowModal();
        }
    });
    Sim.At(After(500), [&] { EXPECT_TRUE(Sim.StartAgain()); });
    // The modal loop, with every form but the dialog refusing input,
    // still delivers it.
    Sim.At(After(1500), [&] {
        EXPECT_TRUE(Sim.Get("Dialog").Visible);
        EXPECT_EQ(senders.size(), 1u);
        EXPECT_TRUE(Sim.StartAgain());
    });
    Sim.At(After(1600), [&] { dialog->Close(); });
    RunFor(2000);
    EXPECT_EQ(senders, (std::vector<TObject*>{Application, Application}));
    EXPECT_EQ(ErrorBoxes(), 0);
}

// A burst of starts -- a launcher gone wrong, another program of the user
// -- is one activation, in whatever loop runs: the first start acts at
// once, the rest of the burst once more a quarter of a second later, and
// the timers keep their time.
TEST_F(Loop, ABurstOfStartsIsOneActivationInEveryLoop)
{
    std::vector<std::int64_t> activations;  // MonotonicMs
    Application->OnActivateRequest = [&](TObject*) { activations.push_back(Sim.MonotonicMs()); };
    auto* dialog = new TForm(Application);
    dialog->Name = "Dialog";
    auto* menu = new TPopupMenu(Application);
    menu->Add(new TMenuItem(menu));
    enum class Where { MainLoop, ModalForm, MessageBox, Menu, ErrorBox };
    for (const Where where : {Where::MainLoop, Where::ModalForm, Where::MessageBox, Where::Menu, Where::ErrorBox}) {
        SCOPED_TRACE(static_cast<int>(where));
        activations.clear();
        int ticks = 0;
        bool opened = false;
        TTimer* opener = Every(100, [&] {
            ++ticks;
            if (opened)
                return;
            opened = true;
            switch (where) {
            case Where::MainLoop: break;
            case Where::ModalForm: dialog->ShowModal(); break;
            case Where::MessageBox: Application->MessageBox(SJ("本文"), AnsiString(), BeepKind::Default); break;
            case Where::Menu: menu->Popup(1, 2); break;
            case Where::ErrorBox: throw Exception(AnsiString("boom"));
            }
        });
        const std::int64_t burstAt = Sim.MonotonicMs() + 300;
        Sim.At(After(300), [&] {
            for (int i = 0; i < 20000; ++i)
                EXPECT_TRUE(Sim.StartAgain());
        });
        // More of it, spread over the next second.
        for (int ms = 310; ms < 1300; ms += 10)
            Sim.At(After(ms), [&] { EXPECT_TRUE(Sim.StartAgain()); });
        Sim.At(After(1900), [&] {
            switch (where) {
            case Where::MainLoop: break;
            case Where::ModalForm: dialog->Close(); break;
            case Where::Menu: EXPECT_TRUE(Sim.ChooseMenuItem(-1)); break;
            case Where::MessageBox:
            case Where::ErrorBox: EXPECT_TRUE(Sim.Dismiss()); break;
            }
        });
        RunFor(2000);
        delete opener;
        // At once, then each quarter of a second while starts keep coming
        // (the last at 0.99 s).
        std::vector<std::int64_t> expected;
        for (std::int64_t at = burstAt; at <= burstAt + 1000; at += TApplication::ActivationInterval)
            expected.push_back(at);
        EXPECT_EQ(activations, expected);
        EXPECT_EQ(ticks, 20);
    }
}

// An event source under a flood of input: some always waits, and each
// wait takes a millisecond.
class Flood final : public EventSource {
public:
    std::int64_t UtcMs() override { return Now; }
    std::int64_t UtcOffsetMs(std::int64_t) override { return 0; }
    std::int64_t MonotonicMs() override { return Now; }
    void Wait(std::optional<std::int64_t>) override
    {
        ++Now;
        Report(Target, WM_USER);
    }
    std::int64_t Now = 0;
    HWND Target = 0;
};

TEST(LoopUnderAFlood, ATimerAWholeIntervalLateGoesBeforeInput)
{
    Flood flood;
    MessageLoop loop(flood);
    flood.Target = loop.NewHandle();
    std::vector<std::int64_t> fired;
    int inputs = 0;
    loop.Join(flood.Target, [&](TMessage& message) {
        if (message.Msg == WM_TIMER)
            fired.push_back(flood.Now);
        else
            ++inputs;
    });
    ASSERT_TRUE(loop.SetTimer(flood.Target, 1, 100));
    while (flood.Now < 1000)
        loop.HandleOne();
    // Due at 100, 300, 500...: each goes once it is an interval late.
    EXPECT_EQ(fired, (std::vector<std::int64_t>{200, 400, 600, 800}));
    EXPECT_EQ(inputs, 1000);
}

TEST(ApplicationWindow, IsNamedToTheBackendWhileTheApplicationLives)
{
    SimBackend sim{TDateTime::Encode(2026, 12, 1, 7, 0)};
    EXPECT_FALSE(sim.StartAgain());
    {
        PlatformSession session{sim};
        EXPECT_TRUE(sim.StartAgain());
    }
    EXPECT_FALSE(sim.StartAgain());
}

// An error box raised inside a stay-on-top form's modal loop stands above
// that form, with the keyboard, and gives the keyboard back when answered.
TEST_F(Loop, AnErrorBoxStandsAboveTheStayOnTopFormItWasOpenedOver)
{
    int clicks = 0;
    TForm* plain = FormWithButton("Plain", clicks);
    plain->Show();
    TForm* top = FormWithButton("Top", clicks);
    top->SetFormStyle(fsStayOnTop);
    top->SetActiveControl(dynamic_cast<TWinControl*>(top->FindComponent("Button")));
    bool shown = false;
    auto* opener = Every(10, [&] {
        if (shown)
            return;
        shown = true;
        top->ShowModal();
    });
    TTimer* failing = Every(50, [] { throw Exception(AnsiString("boom")); });
    failing->Enabled = false;
    Sim.At(After(30), [&] {
        EXPECT_EQ(Sim.Stacking(), (std::vector<std::string>{"Plain", "Top"}));
        EXPECT_EQ(Sim.ActiveWindow()->Name, "Top");
        opener->Enabled = false;
        failing->Enabled = true;
    });
    Sim.At(After(90), [&] {
        failing->Enabled = false;
        EXPECT_EQ(Sim.Stacking(), (std::vector<std::string>{"Plain", "Top", "MessageBox"}));
        const auto& box = *Sim.MessageBoxes().at(0);
        EXPECT_TRUE(box.Style.StayOnTop);
        EXPECT_EQ(box.Owner, top->Handle());
        EXPECT_EQ(Sim.ActiveWindow()->Name, "MessageBox");
        EXPECT_TRUE(Sim.Dismiss());
    });
    Sim.At(After(100), [&] {
        EXPECT_TRUE(Sim.MessageBoxes().empty());
        ASSERT_NE(Sim.ActiveWindow(), nullptr);
        EXPECT_EQ(Sim.ActiveWindow()->Name, "Top");
        EXPECT_EQ(Sim.Focused(), Sim.Get("Top.Button").Handle);
    });
    RunFor(110);
}

}  // namespace
