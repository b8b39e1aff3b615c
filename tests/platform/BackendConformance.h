// What every backend must do, checked the same way on each: the layer
// runs on the backend under test, and a harness plays the person at the
// screen (clicks, typing, closing) and reads back what the screen shows.
// A test binary includes this header once and instantiates the suite with
// its harness:
//
//     INSTANTIATE_TYPED_TEST_SUITE_P(Sim, BackendConformance, SimHarness);
//
// A harness is default-constructible and has:
//     vcl::Backend& Backend();
//     bool Click(name), Type(name, utf8), Close(name): the person's input
//         to the window of that name; false if there is no such window;
//     std::string Text(name): the text shown, accelerators resolved (UTF-8);
//     bool Shown(name), Enabled(name), Focused(name): what the screen shows;
//     bool Minimized(form), Active(form): minimised; the window with the
//         keyboard;
//     bool Above(upper, lower): form `upper` stands above form `lower`;
//     bool Minimize(form), Restore(form): the window manager's own moves,
//         as from a title-bar button or a taskbar.
//     std::vector<std::string> TrayMenu(): the items of the menu handed for
//         the tray, as a host that draws it reads them ("About(B)", a
//         disabled one with " disabled" after it); ChooseTrayMenuItem(index):
//         that host's choice of an enabled item; false if there is none.
#pragma once

#include "platform/Application.h"
#include "platform/ExtCtrls.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace conformance {

using namespace vcl;

template <class Harness>
class BackendConformance : public testing::Test {
protected:
    Harness H;
    PlatformSession Session{H.Backend()};

    // Handles messages until `done` holds or `ms` milliseconds of the
    // backend's clock have passed; a ticking timer keeps every wait short.
    bool RunUntil(const std::function<bool()>& done, int ms = 2000)
    {
        TTimer ticker(nullptr);
        ticker.Interval = 10;
        ticker.OnTimer = [](TObject*) {};
        const std::int64_t end = H.Backend().Events().MonotonicMs() + ms;
        while (!done()) {
            if (H.Backend().Events().MonotonicMs() >= end)
                return false;
            Application->HandleMessage();
        }
        return true;
    }
    void RunFor(int ms)
    {
        RunUntil([] { return false; }, ms);
    }

    // A shown form "F" with a button "F.B" that counts its clicks and a
    // label "F.L".
    struct Scene {
        TForm* Form;
        TButton* Button;
        TLabel* Label;
        int Clicks = 0;
    };
    std::unique_ptr<Scene> MakeScene(const char* name = "F")
    {
        auto scene = std::make_unique<Scene>();
        scene->Form = new TForm(Application);
        scene->Form->Name = name;
        scene->Form->ClientWidth = 300;
        scene->Form->ClientHeight = 120;
        scene->Button = new TButton(scene->Form);
        scene->Button->Name = "B";
        scene->Button->Caption = "&OK";
        scene->Button->OnClick = [s = scene.get()](TObject*) { ++s->Clicks; };
        scene->Button->SetParent(scene->Form);
        scene->Label = new TLabel(scene->Form);
        scene->Label->Name = "L";
        scene->Label->Top = 40;
        scene->Label->SetParent(scene->Form);
        scene->Form->Show();
        return scene;
    }
    static std::string Child(const char* form, const char* control) { return std::string(form) + "." + control; }
};

TYPED_TEST_SUITE_P(BackendConformance);

TYPED_TEST_P(BackendConformance, InputWaitingBeforeADueDeadlineComesFirst)
{
    auto scene = this->MakeScene();
    ASSERT_TRUE(this->H.Click("F.B"));
    EventSource& events = this->H.Backend().Events();
    const auto input = events.Wait(events.MonotonicMs() - 1000);
    ASSERT_TRUE(input);
    EXPECT_EQ(input->Target, scene->Button->Handle());
    EXPECT_EQ(input->Msg, CN_CLICKED);
    EXPECT_FALSE(events.Wait(events.MonotonicMs() - 1000));
}

TYPED_TEST_P(BackendConformance, InputQueuedForADestroyedWindowIsDropped)
{
    auto doomed = this->MakeScene("Doomed");
    auto kept = this->MakeScene("Kept");
    ASSERT_TRUE(this->H.Click("Doomed.B"));
    ASSERT_TRUE(this->H.Click("Kept.B"));
    int& doomedClicks = doomed->Clicks;
    delete doomed->Form;
    EXPECT_TRUE(this->RunUntil([&] { return kept->Clicks == 1; }));
    this->RunFor(50);
    EXPECT_EQ(doomedClicks, 0);
    EXPECT_EQ(kept->Clicks, 1);
}

TYPED_TEST_P(BackendConformance, Cp932TextRoundTrips)
{
    auto scene = this->MakeScene();
    // Characters where CP932 differs from plain Shift-JIS, half-width
    // katakana, an accelerator and a doubled ampersand.
    const AnsiString caption("\x81\x60\x81\x7C\x87\x40\xB1\xB2 &&\x83\x6F&\x83\x58");
    scene->Label->Caption = caption;
    EXPECT_EQ(this->H.Text("F.L"), "～－①ｱｲ &バス");
    scene->Form->Caption = AnsiString::FromUtf8("時間だよ＆");
    EXPECT_EQ(this->H.Text("F"), "時間だよ＆");

    auto* combo = new TComboBox(scene->Form);
    combo->Name = "C";
    combo->Top = 80;
    combo->SetParent(scene->Form);
    AnsiString typed;
    combo->OnChange = [&](TObject*) { typed = combo->Text; };
    ASSERT_TRUE(this->H.Type("F.C", "電車①"));
    EXPECT_TRUE(this->RunUntil([&] { return !typed.IsEmpty(); }));
    EXPECT_EQ(typed, AnsiString("\x93\x64\x8E\xD4\x87\x40"));
}

TYPED_TEST_P(BackendConformance, VisibilityEnablingAndFocusReachTheScreen)
{
    auto scene = this->MakeScene();
    auto* other = new TButton(scene->Form);
    other->Name = "Other";
    other->Left = 100;
    other->SetParent(scene->Form);
    EXPECT_TRUE(this->H.Shown("F"));
    EXPECT_TRUE(this->H.Shown("F.B"));
    scene->Button->Visible = false;
    EXPECT_FALSE(this->H.Shown("F.B"));
    scene->Button->Visible = true;
    EXPECT_TRUE(this->H.Shown("F.B"));
    scene->Button->Enabled = false;
    EXPECT_FALSE(this->H.Enabled("F.B"));
    scene->Button->Enabled = true;
    EXPECT_TRUE(this->H.Enabled("F.B"));
    other->SetFocus();
    EXPECT_TRUE(this->RunUntil([&] { return this->H.Focused("F.Other"); }, 500));
    scene->Button->SetFocus();
    EXPECT_TRUE(this->RunUntil([&] { return this->H.Focused("F.B"); }, 500));
    scene->Form->Hide();
    EXPECT_FALSE(this->H.Shown("F"));
}

TYPED_TEST_P(BackendConformance, AModalLoopRefusesInputToTheOtherFormsAndFiresTimers)
{
    auto main = this->MakeScene("Main");
    auto dialog = this->MakeScene("Dialog");
    dialog->Form->Hide();
    int ticks = 0;
    bool closedMain = false;
    TTimer timer(nullptr);
    timer.Interval = 20;
    timer.OnTimer = [&](TObject*) {
        ++ticks;
        if (ticks == 1) {
            this->H.Click("Main.B");
            closedMain = this->H.Close("Main");
        } else if (ticks == 5) {
            this->H.Click("Dialog.B");
        } else if (ticks == 8) {
            dialog->Form->ModalResult = mrOk;
        }
    };
    bool opened = false;
    TTimer opener(nullptr);
    opener.Interval = 1;
    opener.OnTimer = [&](TObject*) {
        opener.Enabled = false;
        opened = true;
        EXPECT_EQ(dialog->Form->ShowModal(), mrOk);
    };
    EXPECT_TRUE(this->RunUntil([&] { return opened && !dialog->Form->Visible(); }));
    EXPECT_GE(ticks, 8);
    EXPECT_EQ(main->Clicks, 0);
    EXPECT_TRUE(closedMain);
    EXPECT_TRUE(main->Form->Visible());
    EXPECT_EQ(dialog->Clicks, 1);
    // Afterwards the main form takes input again.
    ASSERT_TRUE(this->H.Click("Main.B"));
    EXPECT_TRUE(this->RunUntil([&] { return main->Clicks == 1; }));
}

// A dialog opened over a stay-on-top form, with a plain one behind: the
// dialog stands above both and has the keyboard, which a focus call to a
// form it disables cannot take; when it closes, the form it was opened
// over has the keyboard again.
TYPED_TEST_P(BackendConformance, AModalDialogStandsAboveWhatItDisablesAndHasTheKeyboard)
{
    auto plain = this->MakeScene("Plain");
    auto top = this->MakeScene("Top");
    top->Form->SetFormStyle(fsStayOnTop);
    auto dialog = this->MakeScene("Dialog");
    dialog->Form->Hide();
    dialog->Form->SetBorderStyle(bsDialog);
    top->Form->SetFocus();
    ASSERT_TRUE(this->RunUntil([&] { return this->H.Active("Top"); }));
    EXPECT_TRUE(this->H.Above("Top", "Plain"));

    bool checked = false;
    TTimer checker(nullptr);
    checker.Interval = 20;
    checker.Enabled = false;
    checker.OnTimer = [&](TObject*) {
        if (!this->H.Active("Dialog"))
            return;
        checker.Enabled = false;
        EXPECT_TRUE(this->H.Above("Dialog", "Top"));
        EXPECT_TRUE(this->H.Above("Dialog", "Plain"));
        EXPECT_TRUE(this->H.Above("Top", "Plain"));
        plain->Form->SetFocus();
        EXPECT_FALSE(this->H.Active("Plain"));
        EXPECT_EQ(Screen->ActiveForm(), dialog->Form);
        dialog->Form->ModalResult = mrOk;
        checked = true;
    };
    TTimer opener(nullptr);
    opener.Interval = 1;
    opener.OnTimer = [&](TObject*) {
        opener.Enabled = false;
        checker.Enabled = true;
        dialog->Form->ShowModal();
    };
    EXPECT_TRUE(this->RunUntil([&] { return checked && !dialog->Form->Visible(); }));
    EXPECT_TRUE(this->RunUntil([&] { return this->H.Active("Top"); }));
    EXPECT_EQ(Screen->ActiveForm(), top->Form);
}

// The window manager's minimise of any form minimises the application:
// every form leaves the screen; its restore of one brings them all back.
TYPED_TEST_P(BackendConformance, TheWindowManagersMinimiseAndRestoreAreTheApplications)
{
    auto main = this->MakeScene("Main");
    auto other = this->MakeScene("Other");
    Screen->SetMainForm(main->Form);
    ASSERT_TRUE(this->H.Minimize("Other"));
    EXPECT_TRUE(this->RunUntil([&] { return main->Form->MinimizedWithApplication(); }));
    EXPECT_TRUE(this->H.Minimized("Main"));
    EXPECT_TRUE(this->H.Minimized("Other"));
    ASSERT_TRUE(this->H.Restore("Main"));
    EXPECT_TRUE(this->RunUntil([&] { return !main->Form->MinimizedWithApplication(); }));
    EXPECT_FALSE(this->H.Minimized("Main"));
    EXPECT_FALSE(this->H.Minimized("Other"));
    Screen->SetMainForm(nullptr);
}

TYPED_TEST_P(BackendConformance, ATrayMenuIsHandedFollowsItsItemsAndReportsAChoice)
{
    using Items = std::vector<std::string>;
    TMenuItem active(nullptr), about(nullptr);
    active.Caption = "&Active";
    about.Caption = "About(&B)";
    TPopupMenu menu(nullptr);
    menu.Add(&active);
    menu.Add(&about);
    UINT icon = 0;
    int chosen = -1;
    const HWND window = AllocateHWnd([&](TMessage& message) {
        if (message.Msg == CN_TRAYMENUCHOICE) {
            icon = static_cast<UINT>(message.WParam);
            chosen = static_cast<int>(message.LParam);
        }
    });
    menu.SetTrayIcon(window, 7);
    EXPECT_EQ(this->H.TrayMenu(), (Items{"Active", "About(B)"}));
    // The host shows the menu of an icon it shows.
    NotificationArea& tray = this->H.Backend().Tray();
    const TrayIconData shown{window, 7, WM_USER, {}, {}};
    ASSERT_TRUE(tray.Notify(TrayCommand::Add, shown));
    // Changed in place: a caption, the enabled state; then one more item.
    about.Enabled = false;
    active.Caption = "Back(&K)";
    EXPECT_EQ(this->H.TrayMenu(), (Items{"Back(K)", "About(B) disabled"}));
    TMenuItem more(nullptr);
    more.Caption = "&More";
    menu.Add(&more);
    EXPECT_EQ(this->H.TrayMenu(), (Items{"Back(K)", "About(B) disabled", "More"}));
    ASSERT_TRUE(this->H.ChooseTrayMenuItem(2));
    EXPECT_TRUE(this->RunUntil([&] { return chosen >= 0; }));
    EXPECT_EQ(chosen, 2);
    EXPECT_EQ(icon, 7u);
    menu.SetTrayIcon(0, 0);
    EXPECT_EQ(this->H.TrayMenu(), Items{});
    EXPECT_TRUE(tray.Notify(TrayCommand::Delete, shown));
    DeallocateHWnd(window);
}

REGISTER_TYPED_TEST_SUITE_P(BackendConformance, InputWaitingBeforeADueDeadlineComesFirst,
                            InputQueuedForADestroyedWindowIsDropped, Cp932TextRoundTrips,
                            VisibilityEnablingAndFocusReachTheScreen,
                            AModalLoopRefusesInputToTheOtherFormsAndFiresTimers,
                            AModalDialogStandsAboveWhatItDisablesAndHasTheKeyboard,
                            TheWindowManagersMinimiseAndRestoreAreTheApplications,
                            ATrayMenuIsHandedFollowsItsItemsAndReportsAChoice);

}  // namespace conformance
