// What the conformance suite does not reach on Win32: the layer's timers
// inside the system's own modal loops, texts through the W functions,
// files through the Win32 file API, and the folder's identity.
#include <windows.h>

#include "tests/platform/win32/Win32Screen.h"

#include "platform/Application.h"
#include "platform/Cp932Table.h"
#include "platform/ExtCtrls.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"
#include "platform/win32/Win32Folder.h"
#include "tests/platform/RunUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

// The layer's and this test's name, not the system's macro.
#undef MessageBox

namespace {

using namespace vcl;

class Win32BackendTest : public testing::Test {
protected:
    Win32Screen H;
    PlatformSession Session{H.Backend()};

    bool RunUntil(const std::function<bool()>& done, int ms = 3000)
    {
        return conformance::RunUntil(H.Backend(), done, ms);
    }
};

// The menu's loop is the system's, on the backend's native fiber: the
// layer's timers keep firing while it is open, and its choice is reported
// when the person makes it.
TEST_F(Win32BackendTest, TimersFireWhileAPopupMenuIsOpen)
{
    TPopupMenu menu(nullptr);
    TMenuItem first(nullptr), second(nullptr);
    first.Caption = AnsiString::FromUtf8("表示(&S)");
    second.Caption = "&Quit";
    int chosen = -1;
    first.OnClick = [&](TObject*) { chosen = 0; };
    second.OnClick = [&](TObject*) { chosen = 1; };
    menu.Add(&first);
    menu.Add(&second);

    int ticksWhileOpen = 0;
    bool returned = false;
    TTimer ticker(nullptr);
    ticker.Interval = 20;
    ticker.OnTimer = [&](TObject*) {
        if (H.Menu().empty())
            return;
        if (++ticksWhileOpen == 5)
            H.ChooseMenuItem(1);
    };
    TTimer opener(nullptr);
    opener.Interval = 1;
    opener.OnTimer = [&](TObject*) {
        opener.Enabled = false;
        menu.Popup(40, 40);
        returned = true;
    };
    ASSERT_TRUE(RunUntil([&] { return returned && chosen >= 0; }));
    EXPECT_GE(ticksWhileOpen, 5);
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(H.Menu(), std::vector<std::string>{});
}

// The same while a message box is open, until it is answered.
TEST_F(Win32BackendTest, TimersFireWhileAMessageBoxIsOpen)
{
    int ticksWhileOpen = 0;
    bool returned = false;
    TTimer ticker(nullptr);
    ticker.Interval = 20;
    ticker.OnTimer = [&](TObject*) {
        if (H.MessageBox().empty())
            return;
        if (++ticksWhileOpen == 5)
            H.DismissMessageBox();
    };
    TTimer opener(nullptr);
    opener.Interval = 1;
    opener.OnTimer = [&](TObject*) {
        opener.Enabled = false;
        Application->MessageBox(AnsiString::FromUtf8("時間です"), AnsiString::FromUtf8("とことこべる"),
                                BeepKind::Default);
        returned = true;
    };
    ASSERT_TRUE(RunUntil([&] { return returned; }));
    EXPECT_GE(ticksWhileOpen, 5);
    EXPECT_EQ(H.MessageBox(), std::vector<std::string>{});
}

// The same while a window is moved (the system's move loop, as a title
// bar dragged runs it). Wine hands the move of a window with a frame to
// the X window manager, when there is one, and runs no loop of its own.
TEST_F(Win32BackendTest, TimersFireWhileAWindowIsMoved)
{
    TForm form(nullptr);
    form.Name = "F";
    form.Show();
    int ticksWhileMoving = 0;
    TTimer ticker(nullptr);
    ticker.Interval = 20;
    ticker.OnTimer = [&](TObject*) {
        if (H.Moving() && ++ticksWhileMoving == 5)
            H.EndMove("F");
    };
    ASSERT_TRUE(H.BeginMove("F"));
    if (!RunUntil([&] { return H.Moving(); }, 1000))
        GTEST_SKIP() << "no move loop of the system's ran: the window manager moves the window";
    EXPECT_TRUE(RunUntil([&] { return ticksWhileMoving >= 5 && !H.Moving(); }));
    EXPECT_GE(ticksWhileMoving, 5);
}

// The forms give their labels fixed widths made for Windows' own Japanese
// gothic; where another stands in for it (wine with the IPA fonts), the
// texts still fit them, as they do there. (The about box's "for" fits by
// its ink, not by its advance: its "r" ends well before its advance.)
TEST_F(Win32BackendTest, TheFormsTextsFitTheirFixedWidthLabels)
{
    struct Case {
        const char* Text;
        int Height, Width;
    };
    const Case cases[] = {
        {"(C)2026 とことこ開発班", 17, 174}, {"もろぺ95", 23, 91}, {"V0.10α", 16, 57},
        {"現在07:45です", 15, 93}, {"お知らせ時間(分)", 15, 111}, {"乗車時刻", 15, 65}, {"乗り物", 15, 49},
    };
    for (const Case& c : cases) {
        FontSpec font;
        font.Name = AnsiString::FromUtf8("ＭＳ Ｐゴシック");
        font.PixelHeight = c.Height;
        EXPECT_LE(H.Backend().Desktop().TextExtent(font, AnsiString::FromUtf8(c.Text)).Width, c.Width) << c.Text;
    }
}

// Wine tells a thread that another one took the foreground by a message
// to the window that had it, read later. One read after this thread has
// brought a form to the front takes the activation from the form and
// gives it to none, while the window manager's focus stays on the form:
// the form takes the activation back, and its control the keyboard.
TEST_F(Win32BackendTest, AFormInFrontGetsTheKeyboardBackFromALateDeactivation)
{
    TForm form(nullptr);
    form.Name = "F";
    auto* button = new TButton(&form);
    button->Name = "B";
    button->SetParent(&form);
    form.SetActiveControl(button);
    form.Show();
    ASSERT_TRUE(RunUntil([&] { return H.Active("F") && H.Focused("F.B"); }));
    RunUntil([] { return false; }, 500);  // the window manager's own focus settled
    const ::HWND formWindow = GetActiveWindow();
    ASSERT_TRUE(formWindow);

    // Another window of this thread in front, none of them mapped: the
    // window manager's focus stays where it is.
    const ::HWND other = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    SetForegroundWindow(other);
    // A window of another thread takes the foreground, and the message
    // waits in this thread's queue for `other`.
    HANDLE taken = CreateEventW(nullptr, TRUE, FALSE, nullptr), done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread elsewhere([&] {
        const ::HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        SetForegroundWindow(window);
        SetEvent(taken);
        WaitForSingleObject(done, INFINITE);
        DestroyWindow(window);
    });
    WaitForSingleObject(taken, INFINITE);
    // This thread's form in front again before the message is read.
    SetForegroundWindow(formWindow);
    EXPECT_TRUE(H.Focused("F.B"));

    RunUntil([] { return false; }, 500);
    EXPECT_TRUE(H.Active("F"));
    EXPECT_TRUE(H.Focused("F.B"));
    EXPECT_EQ(GetForegroundWindow(), formWindow);
    SetEvent(done);
    elsewhere.join();
    DestroyWindow(other);
    CloseHandle(taken);
    CloseHandle(done);
}

// Every character of CP932 reaches a window through SetWindowTextW and
// comes back the same, whatever the system's code page.
TEST_F(Win32BackendTest, EveryCp932CharacterRoundTripsThroughTheWFunctions)
{
    std::string every;
    for (int byte = 0x20; byte < 0x100; ++byte) {
        const auto lead = static_cast<unsigned char>(byte);
        if (byte == '&')
            continue;
        if (const std::uint8_t row = cp932::PairRowOf[lead]) {
            for (int trail = 0x40; trail < 0x100; ++trail)
                if (cp932::Pairs[row][trail] != 0) {
                    every += static_cast<char>(lead);
                    every += static_cast<char>(trail);
                }
        } else if (cp932::SingleBytes[lead] != cp932::Invalid && byte != 0x7F) {
            every += static_cast<char>(lead);
        }
    }
    TForm form(nullptr);
    form.Name = "F";
    auto* label = new TLabel(&form);
    label->Name = "L";
    label->SetParent(&form);
    form.Caption = AnsiString(every);
    label->Caption = AnsiString(every);
    form.Show();
    // Compared whole, not printed: the text is some 7,000 characters long.
    const std::string expected = AnsiString(every).ToUtf8();
    EXPECT_TRUE(H.Text("F") == expected);
    EXPECT_TRUE(H.Text("F.L") == expected);
}

class Win32FilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        FBefore = std::filesystem::current_path();
        // One of its own, for tests run side by side.
        FFolder = std::filesystem::temp_directory_path() /
                  ("tokotoko-win32-files-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::remove_all(FFolder);
        std::filesystem::create_directories(FFolder / "sub");
        std::filesystem::current_path(FFolder);
    }
    void TearDown() override
    {
        std::filesystem::current_path(FBefore);
        std::filesystem::remove_all(FFolder);
    }
    static void Write(const std::filesystem::path& name, const std::string& bytes)
    {
        std::ofstream(name, std::ios::binary) << bytes;
    }

    std::filesystem::path FBefore, FFolder;
    Win32FileSystem Files;
};

TEST_F(Win32FilesTest, ReadsAtAnOffsetUpToTheSizeItHadWhenOpened)
{
    const AnsiString name = AnsiString::FromUtf8("時刻.dat");
    Write(std::filesystem::path(u8"時刻.dat"), "07:45\r\n08:10\r\n");
    const auto file = Files.OpenForReading(name);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Size(), 14u);
    char bytes[8] = {};
    EXPECT_EQ(file->ReadAt(7, bytes, sizeof bytes), std::optional<std::size_t>(7));
    EXPECT_EQ(std::string(bytes, 7), "08:10\r\n");
    EXPECT_EQ(file->ReadAt(14, bytes, sizeof bytes), std::optional<std::size_t>(0));
}

// A folder, a missing file and a file another program holds open for
// writing are not opened.
TEST_F(Win32FilesTest, RefusesWhatIsNoRegularFileOrIsHeldByAWriter)
{
    EXPECT_FALSE(Files.OpenForReading("sub"));
    EXPECT_FALSE(Files.OpenForReading("missing.dat"));
    Write("time.dat", "07:45\r\n");
    HANDLE writer = CreateFileW(L"time.dat", GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(Files.OpenForReading("time.dat"));
    CloseHandle(writer);
    EXPECT_TRUE(Files.OpenForReading("time.dat"));
}

// Every path to a folder names the same one; two folders differ.
TEST_F(Win32FilesTest, AFoldersIdentityIsTheSameByEveryPath)
{
    const std::wstring here = FolderIdentity();
    std::filesystem::current_path(FFolder / "sub" / "..");
    EXPECT_EQ(FolderIdentity(), here);
    std::filesystem::current_path(FFolder / "sub");
    EXPECT_NE(FolderIdentity(), here);
}

}  // namespace
