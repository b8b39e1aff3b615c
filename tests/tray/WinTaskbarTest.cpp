// The tray icon component on the simulator: what each notification
// sequence fires, and the shell calls its properties make.
#include "platform/EmbeddedFiles.h"
#include "platform/sim/SimBackend.h"
#include "tray/WTaskBar.h"

#include <gtest/gtest.h>

namespace {

// A form that notes the foreground calls and the messages posted to it.
class OwnerForm : public TForm {
public:
    explicit OwnerForm(TComponent* owner) : TForm(owner) { Name = "Owner"; }
    std::vector<std::string>* Seen = nullptr;

protected:
    void WndProc(TMessage& message) override
    {
        if (message.Msg == CM_FOREGROUND)
            Seen->push_back("foreground");
        if (message.Msg == WM_USER)
            Seen->push_back("posted WM_USER");
        TForm::WndProc(message);
    }
};

class Tray : public testing::Test {
protected:
    SimBackend Sim{TDateTime::Encode(2026, 12, 1, 7, 0)};
    PlatformSession Session{Sim};
    std::vector<std::string> Seen;
    OwnerForm* Form = nullptr;
    TWinTaskbar* Taskbar = nullptr;
    TIcon Picture;

    void SetUp() override
    {
        Picture.SetData(*FindEmbeddedFile("mainicon.ico"));
        Fresh();
    }
    // A new form with a new component on it; handlers note what fires.
    void Fresh()
    {
        delete Form;
        Seen.clear();
        Form = new OwnerForm(Application);
        Form->Seen = &Seen;
        Taskbar = new TWinTaskbar(Form);
        Taskbar->OnClick = [this](TObject* sender) {
            EXPECT_EQ(sender, Taskbar);
            Seen.push_back("click");
        };
        Taskbar->OnDblClick = [this](TObject*) { Seen.push_back("double-click"); };
    }
    // The shell's mouse messages, as the hidden window receives them.
    void Notify(std::initializer_list<UINT> mouseMessages)
    {
        for (UINT mouse : mouseMessages)
            SendMessageA(Taskbar->IconData().hWnd, TCustomWinTaskbar::CallbackMessage, 0, mouse);
    }
    // The calls the shell saw, "add", "modify", "delete", with "refused".
    std::vector<std::string> Calls() const
    {
        static constexpr const char* names[] = {"add", "modify", "delete"};
        std::vector<std::string> calls;
        for (const SimBackend::TrayCall& call : Sim.TrayCalls())
            calls.push_back(std::string(names[static_cast<int>(call.Command)]) + (call.Accepted ? "" : " refused"));
        return calls;
    }
};

TEST_F(Tray, NotificationSequences)
{
    struct Case {
        const char* What;
        std::vector<UINT> Messages;
        bool DoubleClickHandler;
        std::vector<std::string> Fired;
    } cases[] = {
        {"a press alone", {WM_LBUTTONDOWN}, true, {}},
        {"a click fires on the release", {WM_LBUTTONDOWN, WM_LBUTTONUP}, true, {"foreground", "click"}},
        {"a double-click: one click, one double-click, and the last release nothing",
         {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP},
         true,
         {"foreground", "click", "foreground", "double-click"}},
        {"without a double-click handler: two clicks",
         {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP},
         false,
         {"foreground", "click", "foreground", "click"}},
        {"after a right double-click the next left click is swallowed, the one after fires",
         {WM_RBUTTONDBLCLK, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP},
         true,
         {"foreground", "double-click", "foreground", "click"}},
        {"a middle double-click sets the flag too",
         {WM_MBUTTONDBLCLK, WM_LBUTTONUP, WM_LBUTTONUP},
         true,
         {"foreground", "double-click", "foreground", "click"}},
        {"middle and right releases, moves: nothing",
         {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_RBUTTONUP, WM_MOUSEMOVE, WM_MBUTTONDBLCLK - 100},
         true,
         {}},
        {"a right press without a menu: no foreground, nothing posted", {WM_RBUTTONDOWN}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Fresh();
        if (!c.DoubleClickHandler)
            Taskbar->OnDblClick = nullptr;
        for (UINT message : c.Messages)
            Notify({message});
        EXPECT_EQ(Seen, c.Fired);
    }
}

TEST_F(Tray, RightPressPopsTheMenuUpAtTheCursorAndPostsToTheForm)
{
    auto* menu = new TPopupMenu(Form);
    auto* item = new TMenuItem(Form);
    item->Caption = "Active(&A)";
    item->OnClick = [this](TObject*) { Seen.push_back("item"); };
    menu->Add(item);
    Taskbar->PopUpMenu = menu;
    Sim.SetCursor({1000, 750});
    auto* ticker = new TTimer(Application);
    ticker->Interval = 100;
    ticker->OnTimer = [&](TObject*) {
        if (const auto* open = Sim.OpenMenu()) {
            EXPECT_EQ(open->MenuAt, (TPoint{1000, 750}));
            ASSERT_EQ(open->MenuItems.size(), 1u);
            EXPECT_EQ(open->MenuItems[0].Caption.Shown.Bytes(), "Active(A)");
            EXPECT_EQ(open->MenuItems[0].Caption.AcceleratorAt, 7);
            Sim.ChooseMenuItem(0);
        }
    };
    Sim.StopAt(TDateTime(Sim.Clock().LocalMs() + 1000));
    Form->Show();
    Seen.clear();
    Notify({WM_RBUTTONDOWN});
    // The menu's own loop ran until it closed; then the item's handler.
    EXPECT_EQ(Seen, (std::vector<std::string>{"foreground", "item"}));
    Notify({WM_RBUTTONUP});
    try {
        for (;;)
            Application->HandleMessage();
    } catch (const SimStop&) {
    }
    EXPECT_EQ(Seen.back(), "posted WM_USER");
}

TEST_F(Tray, AMenuDestroyedBeforeItsComponentIsForgotten)
{
    auto* menu = new TPopupMenu(Form);
    Taskbar->PopUpMenu = menu;
    delete menu;
    EXPECT_EQ(Taskbar->PopUpMenu(), nullptr);
    Notify({WM_RBUTTONDOWN, WM_RBUTTONUP});
    EXPECT_TRUE(Seen.empty());
    EXPECT_EQ(Sim.OpenMenu(), nullptr);
}

// A tray host that draws the icon's menu itself reads the items from the
// menu handed to it, sees every change, and a choice there runs between
// the same foreground change and posted message as one in the program's
// own menu; a disabled item is refused.
TEST_F(Tray, TheMenuIsHandedToAHostThatDrawsItAndItsChoiceRunsAsTheOwnMenus)
{
    auto* menu = new TPopupMenu(Form);
    auto* active = new TMenuItem(Form);
    active->Caption = "Active(&A)";
    active->OnClick = [this](TObject*) { Seen.push_back("active"); };
    auto* about = new TMenuItem(Form);
    about->Caption = "About(&B)";
    about->OnClick = [this](TObject*) { Seen.push_back("about"); };
    menu->Add(active);
    menu->Add(about);
    Taskbar->PopUpMenu = menu;
    Taskbar->Icon = &Picture;
    Taskbar->ShowIcon = true;
    const auto exported = [&] {
        std::vector<std::string> items;
        const auto it = Sim.TrayMenus().find({Taskbar->IconData().hWnd, 0});
        if (it != Sim.TrayMenus().end())
            for (const MenuItemData& item : it->second)
                items.push_back(item.Caption.Shown.ToUtf8() + "@" + std::to_string(item.Caption.AcceleratorAt) +
                                (item.Enabled ? "" : " disabled"));
        return items;
    };
    EXPECT_EQ(exported(), (std::vector<std::string>{"Active(A)@7", "About(B)@6"}));
    about->Enabled = false;
    active->Caption = "&Back";
    EXPECT_EQ(exported(), (std::vector<std::string>{"Back@0", "About(B)@6 disabled"}));

    Form->Show();
    const auto run = [&] {
        Sim.StopAt(TDateTime(Sim.Clock().LocalMs() + 500));
        try {
            for (;;)
                Application->HandleMessage();
        } catch (const SimStop&) {
        }
    };
    Seen.clear();
    EXPECT_FALSE(Sim.ChooseTrayMenuItem(1));
    ASSERT_TRUE(Sim.ChooseTrayMenuItem(0));
    run();
    EXPECT_EQ(Seen, (std::vector<std::string>{"foreground", "active", "posted WM_USER"}));
    Seen.clear();
    ASSERT_TRUE(Sim.ChooseTrayMenuItem(1, true));  // a host slow to grey it
    run();
    EXPECT_EQ(Seen, (std::vector<std::string>{"foreground", "posted WM_USER"}));

    // An item gone, then the menu taken away or destroyed: the host is told.
    delete about;
    EXPECT_EQ(exported(), (std::vector<std::string>{"Back@0"}));
    Taskbar->PopUpMenu = nullptr;
    EXPECT_TRUE(exported().empty());
    Taskbar->PopUpMenu = menu;
    EXPECT_EQ(exported().size(), 1u);
    delete menu;
    EXPECT_TRUE(Sim.TrayMenus().empty());
}

TEST_F(Tray, ShowIconMakesOneShellCallEveryTime)
{
    Taskbar->Icon = &Picture;  // ShowIcon is false: a deletion, refused
    Taskbar->ShowIcon = true;
    const HICON shown = Taskbar->IconData().hIcon;
    EXPECT_NE(shown, 0u);
    Taskbar->ShowIcon = true;
    EXPECT_EQ(Taskbar->IconData().hIcon, shown);
    Taskbar->ShowIcon = false;
    EXPECT_EQ(Taskbar->IconData().hIcon, 0u);
    Taskbar->ShowIcon = false;
    EXPECT_EQ(Calls(), (std::vector<std::string>{"delete refused", "add", "modify", "delete", "delete refused"}));
    ASSERT_EQ(Sim.TrayCalls()[1].Icon.IconFile, Picture.Data());
    EXPECT_EQ(Sim.TrayCalls()[1].Icon.CallbackMessage, 1147u);
    EXPECT_TRUE(Sim.TrayIcons().empty());
}

TEST_F(Tray, AnEmptyIconIsNeverShown)
{
    Taskbar->ShowIcon = true;
    EXPECT_EQ(Calls(), (std::vector<std::string>{"delete refused"}));
    EXPECT_TRUE(Sim.TrayIcons().empty());
}

TEST_F(Tray, HintChangesOnlyOnAChangeAndIsCutToTheField)
{
    Taskbar->Hint = "";  // the same as before: no call
    Taskbar->Hint = "bus";  // changed, icon not shown: a deletion
    EXPECT_EQ(Calls(), (std::vector<std::string>{"delete refused"}));
    Taskbar->Icon = &Picture;
    Taskbar->ShowIcon = true;
    Taskbar->Hint = "bus";
    Taskbar->Hint = SJ("とことこべる");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"delete refused", "delete refused", "add", "modify"}));
    EXPECT_EQ(Sim.TrayIcons().begin()->second.Tip, SJ("とことこべる"));
    // 63 bytes at most, on a character edge, always with its zero.
    Taskbar->Hint = AnsiString(std::string(62, 'x') + "\x83\x6F\x83\x58");
    EXPECT_EQ(std::string(Taskbar->IconData().szTip), std::string(62, 'x'));
    EXPECT_EQ(Taskbar->Hint().Length(), 66);
    Taskbar->Hint = AnsiString(std::string(200, 'y'));
    EXPECT_EQ(std::string(Taskbar->IconData().szTip), std::string(63, 'y'));
}

TEST_F(Tray, SetIconModifiesWhileShownAndDeletesOtherwise)
{
    Taskbar->ShowIcon = true;    // empty icon: delete, refused
    Taskbar->Icon = &Picture;    // shown and a picture: a modification, refused as nothing is there
    EXPECT_NE(Taskbar->IconData().hIcon, 0u);
    Taskbar->ShowIcon = true;    // hIcon is set, so modify again
    Taskbar->Icon = nullptr;     // no picture: a deletion
    EXPECT_TRUE(Taskbar->Icon()->Empty());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"delete refused", "modify refused", "modify refused", "delete refused"}));
}

TEST_F(Tray, DestroyingTheComponentRemovesItsIcon)
{
    Taskbar->Icon = &Picture;
    Taskbar->ShowIcon = true;
    EXPECT_EQ(Sim.TrayIcons().size(), 1u);
    const HWND hidden = Taskbar->IconData().hWnd;
    delete Taskbar;
    EXPECT_TRUE(Sim.TrayIcons().empty());
    EXPECT_FALSE(PostMessageA(hidden, TCustomWinTaskbar::CallbackMessage, 0, WM_LBUTTONUP));
}

TEST_F(Tray, TheRecordHasTheWin32LayoutAndItsFixedMembers)
{
    const NOTIFYICONDATAA& data = Taskbar->IconData();
    EXPECT_EQ(data.cbSize, 88u);
    EXPECT_NE(data.hWnd, 0u);
    EXPECT_NE(data.hWnd, Form->Handle());
    EXPECT_EQ(data.uID, 0u);
    EXPECT_EQ(data.uFlags, 7u);
    EXPECT_EQ(data.uCallbackMessage, 1147u);
    EXPECT_EQ(data.hIcon, 0u);
    EXPECT_EQ(data.szTip[0], '\0');
    EXPECT_TRUE(Calls().empty());  // the constructor makes no shell call
}

TEST_F(Tray, WhatItNeedsOfItsOwner)
{
    EXPECT_THROW(TWinTaskbar(nullptr), EInvalidOperation);
    TTimer notAForm(nullptr);
    EXPECT_THROW(TWinTaskbar{&notAForm}, EInvalidCast);
    EXPECT_EQ(notAForm.ComponentCount(), 0);
}

TEST_F(Tray, BeingDesignedItMakesNoWindowAndOnlyStoresWhatIsSet)
{
    auto* designed = new TForm(Application);
    designed->SetDesigning(true);
    auto* component = new TWinTaskbar(designed);
    EXPECT_EQ(component->IconData().hWnd, 0u);
    EXPECT_EQ(component->IconData().cbSize, 0u);
    component->Hint = "tip";
    component->Icon = &Picture;
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(component->Hint().Bytes(), "tip");
    // No test of the state here: the all-zero record goes to the shell,
    // which refuses a record of no size.
    component->ShowIcon = true;
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(Sim.TrayIcons().empty());
}

}  // namespace
