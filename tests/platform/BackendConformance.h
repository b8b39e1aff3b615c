// What every backend must do, checked the same way on each: the layer
// runs on the backend under test, and a harness plays the person at the
// screen (clicks, typing, closing) and reads back what the screen shows.
// A test binary includes this header once and instantiates the suite with
// its harness:
//
//     INSTANTIATE_TYPED_TEST_SUITE_P(Sim, BackendConformance, SimHarness);
//
// A harness is a type the concept ConformanceHarness below admits; the
// compiler checks it, and each requirement says what it must do.
#pragma once

#include "platform/Application.h"
#include "platform/ExtCtrls.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"
#include "tests/platform/RunUntil.h"

#include <gtest/gtest.h>

#include <concepts>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace conformance {

using namespace vcl;

enum class TrayClick { Left, Double, Right };

// What a harness is: default-constructible, and able to do all of this.
template <class H>
concept ConformanceHarness = std::default_initializable<H> &&
    requires(H h, const std::string& name, const std::string& other, int index, TrayClick click, bool present) {
        // The backend under test.
        { h.Backend() } -> std::same_as<vcl::Backend&>;
        // The person's input to the window of that name; false if there is
        // no such window.
        { h.Click(name) } -> std::same_as<bool>;
        { h.Type(name, other) } -> std::same_as<bool>;  // UTF-8
        { h.Close(name) } -> std::same_as<bool>;
        // The person picks the item of a combo box's list; false if there is
        // no such combo box or item.
        { h.Choose(name, index) } -> std::same_as<bool>;
        // What the screen shows: the text, accelerators resolved (UTF-8);
        // shown, enabled, focused; a form minimised, or the window with the
        // keyboard; form `name` standing above form `other`.
        { h.Text(name) } -> std::same_as<std::string>;
        { h.Shown(name) } -> std::same_as<bool>;
        { h.Enabled(name) } -> std::same_as<bool>;
        { h.Focused(name) } -> std::same_as<bool>;
        { h.Minimized(name) } -> std::same_as<bool>;
        { h.Active(name) } -> std::same_as<bool>;
        { h.Above(name, other) } -> std::same_as<bool>;
        // The window manager's own moves, as from a title-bar button or a
        // taskbar; and its activation of a form (a click on it), raising it:
        // the form is active when it returns.
        { h.Minimize(name) } -> std::same_as<bool>;
        { h.Restore(name) } -> std::same_as<bool>;
        { h.Activate(name) } -> std::same_as<bool>;
        // The items of the menu handed for the tray, as a host that draws it
        // reads them ("About(B)", a disabled one with " disabled" after it),
        // and that host's choice of an enabled item (false if there is
        // none); called only where Capability::TrayHostsDrawMenus.
        { h.TrayMenu() } -> std::same_as<std::vector<std::string>>;
        { h.ChooseTrayMenuItem(index) } -> std::same_as<bool>;
        // The person's click on the tray's first icon, as the shell sees it
        // (false if there is no icon); the tips of the icons in the tray.
        { h.ClickTrayIcon(click) } -> std::same_as<bool>;
        { h.TrayIcons() } -> std::same_as<std::vector<std::string>>;
        // A tray host starts or ends; false if the harness cannot play one
        // (the test is then skipped).
        { h.SetTrayHost(present) } -> std::same_as<bool>;
        // The items of the open pop-up menu, as TrayMenu gives them; the
        // person's click on an item, or -1: the menu dismissed (Escape);
        // false if none is open.
        { h.Menu() } -> std::same_as<std::vector<std::string>>;
        { h.ChooseMenuItem(index) } -> std::same_as<bool>;
        // The open message box's caption and text, and its button pressed;
        // a box is the window "MessageBox" to Above.
        { h.MessageBox() } -> std::same_as<std::vector<std::string>>;
        { h.DismissMessageBox() } -> std::same_as<bool>;
        // The session asks the program to end.
        { h.EndSession() } -> std::same_as<bool>;
        // The program started again in the current folder: true when that
        // start found this copy there and told it.
        { h.StartAgain() } -> std::same_as<bool>;
        // Another copy takes the current folder.
        { h.HoldFolderElsewhere() } -> std::same_as<bool>;
        // A form's client area (at 0, 0) or a control's place in its
        // parent's, in the screen's own pixels; how many of them the
        // window's screen has for a unit of the layer (a pixel of a 96-dpi
        // screen).
        { h.Pixels(name) } -> std::same_as<vcl::TRect>;
        { h.PixelsPerUnit(name) } -> std::same_as<double>;
    };

template <ConformanceHarness Harness>
class BackendConformance : public testing::Test {
protected:
    Harness H;
    PlatformSession Session{H.Backend()};

    bool RunUntil(const std::function<bool()>& done, int ms = 2000)
    {
        return conformance::RunUntil(H.Backend(), done, ms);
    }
    void RunFor(int ms)
    {
        RunUntil([] { return false; }, ms);
    }

    // Runs `open` (a modal show, a menu, a message box) from a timer, as a
    // handler would, and plays `steps` in its loop one per tick, each until
    // it returns true (false: the screen is not there yet). True when every
    // step was played and `open` returned; a loop that does not end within
    // `ms` is ended by the quit message.
    bool Play(const std::function<void()>& open, const std::vector<std::function<bool()>>& steps, int ms = 3000)
    {
        bool returned = false, timedOut = false;
        std::size_t next = 0;
        TTimer player(nullptr);
        player.Interval = 10;
        player.OnTimer = [&](TObject*) {
            if (next < steps.size() && steps[next]())
                ++next;
        };
        TTimer opener(nullptr);
        opener.Interval = 1;
        opener.OnTimer = [&](TObject*) {
            opener.Enabled = false;
            open();
            returned = true;
        };
        TTimer watchdog(nullptr);
        watchdog.Interval = ms;
        watchdog.OnTimer = [&](TObject*) {
            watchdog.Enabled = false;
            timedOut = true;
            Application->Terminate();
        };
        RunUntil([&] { return returned; }, ms + 1000);
        EXPECT_FALSE(timedOut) << "the loop did not end";
        EXPECT_EQ(next, steps.size()) << "steps not played";
        return returned && !timedOut && next == steps.size();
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
    // An editable combo box "F.C" below the scene's label.
    static TComboBox* AddComboBox(Scene& scene)
    {
        auto* combo = new TComboBox(scene.Form);
        combo->Name = "C";
        combo->Top = 80;
        combo->SetParent(scene.Form);
        return combo;
    }
    static std::string Child(const char* form, const char* control) { return std::string(form) + "." + control; }
};

TYPED_TEST_SUITE_P(BackendConformance);

TYPED_TEST_P(BackendConformance, InputWaitingBeforeADueDeadlineComesFirst)
{
    auto scene = this->MakeScene();
    // What showing the form brought (its activation) is handled first.
    this->RunFor(100);
    ASSERT_TRUE(this->H.Click("F.B"));
    EventSource& events = this->H.Backend().Events();
    const auto input = events.Next(events.MonotonicMs() - 1000);
    ASSERT_TRUE(input);
    EXPECT_EQ(input->Target, scene->Button->Handle());
    EXPECT_EQ(input->Msg, CN_CLICKED);
    EXPECT_FALSE(events.Next(events.MonotonicMs() - 1000));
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

    TComboBox* combo = this->AddComboBox(*scene);
    AnsiString typed;
    combo->OnChange = [&](TObject*) { typed = combo->Text; };
    ASSERT_TRUE(this->H.Type("F.C", "電車①"));
    EXPECT_TRUE(this->RunUntil([&] { return !typed.IsEmpty(); }));
    EXPECT_EQ(typed, AnsiString("\x93\x64\x8E\xD4\x87\x40"));
}

// The item the person picks is the one the combo box takes.
TYPED_TEST_P(BackendConformance, APickedListItemIsTheComboBoxsChoice)
{
    auto scene = this->MakeScene();
    TComboBox* combo = this->AddComboBox(*scene);
    combo->Items->Add(AnsiString::FromUtf8("バス"));
    combo->Items->Add(AnsiString::FromUtf8("電車"));
    combo->Items->Add(AnsiString::FromUtf8("地下鉄"));
    int changes = 0;
    combo->OnChange = [&](TObject*) { ++changes; };
    for (int index : {2, 0}) {
        SCOPED_TRACE(index);
        changes = 0;
        ASSERT_TRUE(this->H.Choose("F.C", index));
        EXPECT_TRUE(this->RunUntil([&] { return changes == 1; }));
        EXPECT_EQ(combo->ItemIndex(), index);
        EXPECT_EQ(combo->Text(), combo->Items->Strings(index));
    }
    EXPECT_FALSE(this->H.Choose("F.C", 3));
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

// Coordinates are in units of a 96-dpi screen: each window shows them at
// its screen's scale (a run at 150 % or 200 % scales them 1.5 or 2 times).
TYPED_TEST_P(BackendConformance, GeometryIsInUnitsOfA96DpiScreenShownAtItsScale)
{
    auto scene = this->MakeScene();
    scene->Button->SetBounds(184, 32, 75, 25);
    scene->Label->AutoSize = false;
    scene->Label->SetBounds(24, 96, 93, 15);
    const double scale = this->H.PixelsPerUnit("F");
    // A run on a scaled screen says which scale it set.
    if (const char* expected = std::getenv("TOKOTOKO_EXPECTED_SCALE")) {
        EXPECT_DOUBLE_EQ(scale, std::atof(expected));
    }
    const auto scaled = [scale](TRect r) {
        const auto at = [scale](int units) { return static_cast<int>(units * scale + 0.5); };
        return TRect{at(r.Left), at(r.Top), at(r.Width), at(r.Height)};
    };
    EXPECT_TRUE(this->RunUntil([&] { return this->H.Pixels("F") == scaled({0, 0, 300, 120}); }, 1000))
        << "scale " << scale;
    EXPECT_EQ(this->H.Pixels("F.B"), scaled({184, 32, 75, 25}));
    EXPECT_EQ(this->H.Pixels("F.L"), scaled({24, 96, 93, 15}));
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
    if (!this->H.Backend().HasCapability(Capability::TrayHostsDrawMenus))
        GTEST_SKIP() << "this window system's tray hosts draw no icon's menu: a right click opens the program's own";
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

// The shell's mouse messages for each kind of click reach the icon's
// window as its callback message, in the order a Windows shell sends them.
TYPED_TEST_P(BackendConformance, TrayClicksReachTheIconsWindowAsTheShellsMouseMessages)
{
    std::vector<LPARAM> seen;
    std::vector<WPARAM> ids;
    const HWND window = AllocateHWnd([&](TMessage& message) {
        if (message.Msg == WM_USER + 5) {
            ids.push_back(message.WParam);
            seen.push_back(message.LParam);
        }
    });
    NotificationArea& tray = this->H.Backend().Tray();
    const TrayIconData icon{window, 7, WM_USER + 5, {}, AnsiString("tip")};
    ASSERT_TRUE(tray.Notify(TrayCommand::Add, icon));
    const struct {
        TrayClick Click;
        std::vector<LPARAM> Messages;
    } cases[] = {
        {TrayClick::Left, {WM_LBUTTONDOWN, WM_LBUTTONUP}},
        {TrayClick::Double, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
        {TrayClick::Right, {WM_RBUTTONDOWN, WM_RBUTTONUP}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Click));
        seen.clear();
        ids.clear();
        ASSERT_TRUE(this->H.ClickTrayIcon(c.Click));
        this->RunUntil([&] { return seen.size() >= c.Messages.size(); }, 1000);
        this->RunFor(30);
        EXPECT_EQ(seen, c.Messages);
        EXPECT_EQ(ids, std::vector<WPARAM>(c.Messages.size(), 7));
    }
    EXPECT_TRUE(tray.Notify(TrayCommand::Delete, icon));
    EXPECT_FALSE(this->H.ClickTrayIcon(TrayClick::Left));
    DeallocateHWnd(window);
}

// The shell refuses to add an icon that is there and to modify or delete
// one that is not, and a refused call changes nothing.
TYPED_TEST_P(BackendConformance, TheTrayRefusesWhatTheShellRefuses)
{
    using Tips = std::vector<std::string>;
    NotificationArea& tray = this->H.Backend().Tray();
    const HWND window = AllocateHWnd([](TMessage&) {});
    const TrayIconData icon{window, 7, WM_USER, {}, AnsiString("first")};
    TrayIconData other = icon;
    other.Id = 8;
    other.Tip = "other";
    EXPECT_FALSE(tray.Notify(TrayCommand::Modify, icon));
    EXPECT_FALSE(tray.Notify(TrayCommand::Delete, icon));
    EXPECT_EQ(this->H.TrayIcons(), Tips{});
    ASSERT_TRUE(tray.Notify(TrayCommand::Add, icon));
    TrayIconData again = icon;
    again.Tip = "again";
    EXPECT_FALSE(tray.Notify(TrayCommand::Add, again));
    EXPECT_FALSE(tray.Notify(TrayCommand::Modify, other));
    EXPECT_FALSE(tray.Notify(TrayCommand::Delete, other));
    EXPECT_EQ(this->H.TrayIcons(), Tips{"first"});
    TrayIconData changed = icon;
    changed.Tip = AnsiString::FromUtf8("出発");
    EXPECT_TRUE(tray.Notify(TrayCommand::Modify, changed));
    EXPECT_EQ(this->H.TrayIcons(), Tips{"出発"});
    EXPECT_TRUE(tray.Notify(TrayCommand::Delete, icon));
    EXPECT_FALSE(tray.Notify(TrayCommand::Modify, changed));
    EXPECT_FALSE(tray.Notify(TrayCommand::Delete, icon));
    EXPECT_EQ(this->H.TrayIcons(), Tips{});
    DeallocateHWnd(window);
}

// A tray host that starts after the program: an icon added before it stays,
// and the host is seen.
TYPED_TEST_P(BackendConformance, ATrayHostThatComesLateIsSeenAndKeepsTheIcons)
{
    if (!this->H.SetTrayHost(false))
        GTEST_SKIP() << "this harness cannot play a tray host; the desktop tests start and stop real ones";
    NotificationArea& tray = this->H.Backend().Tray();
    EXPECT_FALSE(tray.HostPresent());
    const HWND window = AllocateHWnd([](TMessage&) {});
    const TrayIconData icon{window, 7, WM_USER, {}, AnsiString("tip")};
    ASSERT_TRUE(tray.Notify(TrayCommand::Add, icon));
    ASSERT_TRUE(this->H.SetTrayHost(true));
    EXPECT_TRUE(this->RunUntil([&] { return tray.HostPresent(); }));
    EXPECT_EQ(this->H.TrayIcons(), std::vector<std::string>{"tip"});
    EXPECT_FALSE(tray.Notify(TrayCommand::Add, icon));
    EXPECT_TRUE(tray.Notify(TrayCommand::Delete, icon));
    DeallocateHWnd(window);
}

// The chosen item's OnClick runs, and no other; a dismissed menu runs
// none, and a disabled item cannot be chosen.
TYPED_TEST_P(BackendConformance, APopupMenuRunsTheChosenItemOnly)
{
    using Items = std::vector<std::string>;
    TPopupMenu menu(nullptr);
    std::vector<int> clicked;
    TMenuItem first(nullptr), second(nullptr), third(nullptr);
    first.Caption = "&First";
    second.Caption = AnsiString::FromUtf8("二番(&S)");
    third.Caption = "&Third";
    second.Enabled = false;
    int index = 0;
    for (TMenuItem* item : {&first, &second, &third}) {
        item->OnClick = [&clicked, index](TObject*) { clicked.push_back(index); };
        menu.Add(item);
        ++index;
    }
    const struct {
        int Choose;
        std::vector<int> Clicked;
    } cases[] = {{0, {0}}, {2, {2}}, {-1, {}}, {1, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Choose);
        clicked.clear();
        EXPECT_TRUE(this->Play([&] { menu.Popup(20, 20); },
                               {[&] {
                                    if (this->H.Menu().empty())
                                        return false;
                                    EXPECT_EQ(this->H.Menu(), (Items{"First", "二番(S) disabled", "Third"}));
                                    EXPECT_TRUE(this->H.ChooseMenuItem(c.Choose));
                                    // A disabled item leaves the menu open,
                                    // or closes it with nothing run: the
                                    // person then dismisses it.
                                    if (!this->H.Menu().empty())
                                        this->H.ChooseMenuItem(-1);
                                    return true;
                                }}));
        EXPECT_EQ(clicked, c.Clicked);
        EXPECT_EQ(this->H.Menu(), Items{});
    }
}

// A message box shows its text and caption over the other forms, which
// take no input until it is answered; the error box is one with the
// application's title.
TYPED_TEST_P(BackendConformance, AMessageBoxKeepsInputFromTheOtherFormsUntilAnswered)
{
    using Box = std::vector<std::string>;
    auto scene = this->MakeScene();
    scene->Form->SetFocus();
    Application->Title = AnsiString::FromUtf8("とことこ");
    const struct {
        std::function<void()> Open;
        Box Shown;
    } cases[] = {
        {[] { Application->MessageBox(AnsiString::FromUtf8("行を挿入できません"), AnsiString::FromUtf8("題"),
                                      BeepKind::Question); },
         {"題", "行を挿入できません"}},
        {[] { Application->ShowException(Exception(AnsiString::FromUtf8("壊れた"))); }, {"とことこ", "壊れた."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Shown[1]);
        scene->Clicks = 0;
        EXPECT_TRUE(this->Play(c.Open, {[&] {
                                            if (this->H.MessageBox().empty())
                                                return false;
                                            EXPECT_EQ(this->H.MessageBox(), c.Shown);
                                            EXPECT_TRUE(this->H.Above("MessageBox", "F"));
                                            EXPECT_TRUE(this->H.Click("F.B"));
                                            EXPECT_TRUE(this->H.Close("F"));
                                            return true;
                                        },
                                        [&] {
                                            EXPECT_EQ(scene->Clicks, 0);
                                            EXPECT_TRUE(this->H.Shown("F"));
                                            EXPECT_EQ(this->H.MessageBox(), c.Shown);
                                            return this->H.DismissMessageBox();
                                        }}));
        EXPECT_EQ(this->H.MessageBox(), Box{});
        ASSERT_TRUE(this->H.Click("F.B"));
        EXPECT_TRUE(this->RunUntil([&] { return scene->Clicks == 1; }));
    }
}

// The session's request to end ends a modal loop and the application's
// run around it.
TYPED_TEST_P(BackendConformance, TheSessionsEndEndsTheRunAndAModalLoopInIt)
{
    TForm* main = nullptr;
    Application->CreateForm(main);
    main->Name = "Main";
    auto dialog = this->MakeScene("Dialog");
    dialog->Form->Hide();
    int result = -1;
    bool ended = false, timedOut = false;
    TTimer opener(nullptr);
    opener.Interval = 1;
    opener.OnTimer = [&](TObject*) {
        opener.Enabled = false;
        result = dialog->Form->ShowModal();
    };
    TTimer player(nullptr);
    player.Interval = 10;
    player.OnTimer = [&](TObject*) {
        if (!ended && dialog->Form->Visible() && this->H.Shown("Dialog"))
            ended = this->H.EndSession();
    };
    TTimer watchdog(nullptr);
    watchdog.Interval = 3000;
    watchdog.OnTimer = [&](TObject*) {
        timedOut = true;
        Application->Terminate();
    };
    Application->Run();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(result, mrCancel);
    EXPECT_TRUE(Application->Terminated());
}

// The first start takes the folder; another start there reaches the
// application in every loop.
TYPED_TEST_P(BackendConformance, AnotherStartInTheFolderReachesTheApplicationInEveryLoop)
{
    EXPECT_TRUE(this->H.Backend().TakeListFolder());
    int requests = 0;
    Application->OnActivateRequest = [&](TObject* sender) {
        EXPECT_EQ(sender, Application);
        ++requests;
    };
    ASSERT_TRUE(this->H.StartAgain());
    EXPECT_TRUE(this->RunUntil([&] { return requests == 1; }));
    auto dialog = this->MakeScene("Dialog");
    dialog->Form->Hide();
    EXPECT_TRUE(this->Play([&] { dialog->Form->ShowModal(); },
                           {[&] { return this->H.Shown("Dialog") && this->H.StartAgain(); },
                            [&] {
                                if (requests < 2)
                                    return false;
                                dialog->Form->ModalResult = mrOk;
                                return true;
                            }}));
    this->RunFor(50);
    EXPECT_EQ(requests, 2);
}

TYPED_TEST_P(BackendConformance, AStartWhileAnotherCopyHoldsTheFolderIsNotTheFoldersCopy)
{
    ASSERT_TRUE(this->H.HoldFolderElsewhere());
    EXPECT_FALSE(this->H.Backend().TakeListFolder());
}

// The window manager keeps a dialog above the form it was opened over when
// that form is clicked, and the layer hands the keyboard back to the
// dialog.
TYPED_TEST_P(BackendConformance, AClickOnTheFormBehindADialogLeavesTheDialogAboveWithTheKeyboard)
{
    auto main = this->MakeScene("Main");
    auto dialog = this->MakeScene("Dialog");
    dialog->Form->Hide();
    dialog->Form->SetBorderStyle(bsDialog);
    main->Form->SetFocus();
    ASSERT_TRUE(this->RunUntil([&] { return this->H.Active("Main"); }));
    EXPECT_TRUE(this->Play([&] { dialog->Form->ShowModal(); },
                           {[&] {
                                if (!this->H.Active("Dialog"))
                                    return false;
                                EXPECT_TRUE(this->H.Above("Dialog", "Main"));
                                EXPECT_TRUE(this->H.Activate("Main"));
                                EXPECT_TRUE(this->H.Active("Main"));
                                EXPECT_TRUE(this->H.Above("Dialog", "Main"));
                                return true;
                            },
                            [&] {
                                if (!this->H.Active("Dialog"))
                                    return false;
                                EXPECT_TRUE(this->H.Above("Dialog", "Main"));
                                dialog->Form->ModalResult = mrOk;
                                return true;
                            }}));
    EXPECT_TRUE(this->RunUntil([&] { return this->H.Active("Main"); }));
}

// A stay-on-top form stays above a plain one shown and activated after it.
TYPED_TEST_P(BackendConformance, AStayOnTopFormStaysAboveAPlainOneShownAfterIt)
{
    auto top = this->MakeScene("Top");
    top->Form->SetFormStyle(fsStayOnTop);
    auto plain = this->MakeScene("Plain");
    plain->Form->SetFocus();
    EXPECT_TRUE(this->RunUntil([&] { return this->H.Active("Plain"); }));
    EXPECT_TRUE(this->H.Above("Top", "Plain"));
    EXPECT_FALSE(this->H.Above("Plain", "Top"));
}

REGISTER_TYPED_TEST_SUITE_P(BackendConformance, InputWaitingBeforeADueDeadlineComesFirst,
                            InputQueuedForADestroyedWindowIsDropped, Cp932TextRoundTrips,
                            APickedListItemIsTheComboBoxsChoice,
                            VisibilityEnablingAndFocusReachTheScreen,
                            GeometryIsInUnitsOfA96DpiScreenShownAtItsScale,
                            AModalLoopRefusesInputToTheOtherFormsAndFiresTimers,
                            AModalDialogStandsAboveWhatItDisablesAndHasTheKeyboard,
                            TheWindowManagersMinimiseAndRestoreAreTheApplications,
                            ATrayMenuIsHandedFollowsItsItemsAndReportsAChoice,
                            TrayClicksReachTheIconsWindowAsTheShellsMouseMessages,
                            TheTrayRefusesWhatTheShellRefuses, ATrayHostThatComesLateIsSeenAndKeepsTheIcons,
                            APopupMenuRunsTheChosenItemOnly, AMessageBoxKeepsInputFromTheOtherFormsUntilAnswered,
                            TheSessionsEndEndsTheRunAndAModalLoopInIt,
                            AnotherStartInTheFolderReachesTheApplicationInEveryLoop,
                            AStartWhileAnotherCopyHoldsTheFolderIsNotTheFoldersCopy,
                            AClickOnTheFormBehindADialogLeavesTheDialogAboveWithTheKeyboard,
                            AStayOnTopFormStaysAboveAPlainOneShownAfterIt);

}  // namespace conformance
