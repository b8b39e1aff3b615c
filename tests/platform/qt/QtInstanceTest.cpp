// One copy per list folder: the backend's claim on the current directory,
// with later starts played by more claims from this process (flock locks
// of separate opens exclude each other within one process too).
#include "platform/qt/QtBackend.h"
#include "platform/qt/QtInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vcl {
namespace {

namespace fs = std::filesystem;

class FolderInstance : public ::testing::Test {
protected:
    FolderInstance() : FPreviousDir(fs::current_path())
    {
        char pattern[] = "/tmp/tokotoko-instance-XXXXXX";
        if (!mkdtemp(pattern))
            throw std::runtime_error("cannot make a scratch directory");
        Root = pattern;
        for (const char* dir : {"runtime", "lists", "other"})
            fs::create_directory(Root / dir);
        fs::create_directory_symlink(Root / "lists", Root / "link");
        setenv("XDG_RUNTIME_DIR", (Root / "runtime").c_str(), 1);
        fs::current_path(Root / "lists");
    }
    ~FolderInstance() override
    {
        fs::current_path(FPreviousDir);
        fs::remove_all(Root);
    }

    // Another start of the program in the current directory, which ends
    // at once: true when it took the folder.
    static bool StartAgain(std::function<std::string()> token = {})
    {
        return QtFolderInstance(
                   RuntimeDir(), [](const std::string&) { ADD_FAILURE() << "a start that ended was told"; },
                   std::move(token))
            .Take();
    }
    static std::string RuntimeDir() { return std::getenv("XDG_RUNTIME_DIR"); }
    // The lock's or the socket's path for the current directory.
    static fs::path Path(const std::string& extension)
    {
        struct stat folder {};
        stat(".", &folder);
        return fs::path(RuntimeDir()) /
               ("tokotoko-bell-" + std::to_string(folder.st_dev) + "-" + std::to_string(folder.st_ino) + extension);
    }
    // Runs Qt's event loop until `done`, or for ten seconds at most,
    // keeping what the backend reports.
    void RunUntil(const std::function<bool()>& done)
    {
        EventSource& events = B.Events();
        const std::int64_t deadline = events.MonotonicMs() + 10000;
        while (!done() && events.MonotonicMs() < deadline)
            if (const auto event = events.Next(std::min(deadline, events.MonotonicMs() + 50)))
                Reports.push_back(*event);
    }

    QtBackend B;
    fs::path Root;
    std::vector<InputEvent> Reports;

private:
    fs::path FPreviousDir;
};

// Starts that say nothing and keep their connections open -- another
// program of the user, many at once -- hold up neither a start that says
// its token nor anything else: each is told with nothing a fifth of a
// second on, or sooner when too many wait.
TEST_F(FolderInstance, StartsThatSayNothingHoldNothingUp)
{
    std::vector<std::string> told;
    QtFolderInstance holder(RuntimeDir(), [&](const std::string& token) { told.push_back(token); });
    ASSERT_TRUE(holder.Take());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = Path(".socket").string();
    socketPath.copy(address.sun_path, socketPath.size());
    std::vector<int> silent;
    for (int i = 0; i < 40; ++i) {
        silent.push_back(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        ASSERT_EQ(connect(silent.back(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    }
    EXPECT_FALSE(StartAgain([] { return std::string("kwin-9"); }));
    RunUntil([&] { return told.size() == 41; });
    for (const int connection : silent)
        close(connection);
    ASSERT_EQ(told.size(), 41u);
    // The eight that waited longest made room for the others, the ninth for
    // the start that spoke, which was told at once; the rest after their
    // fifth of a second.
    EXPECT_EQ(std::find(told.begin(), told.end(), "kwin-9") - told.begin(), 9);
    EXPECT_EQ(std::count(told.begin(), told.end(), ""), 40);
}

TEST_F(FolderInstance, ASecondStartInTheFolderIsReportedToTheApplicationWindow)
{
    constexpr HWND applicationWindow = 42;
    B.Desktop().SetApplicationWindow(applicationWindow);
    ASSERT_TRUE(B.TakeListFolder());
    EXPECT_FALSE(StartAgain());
    // Another path to the same folder is the same folder.
    fs::current_path(Root / "link");
    EXPECT_FALSE(StartAgain());
    RunUntil([&] { return Reports.size() == 2; });
    ASSERT_EQ(Reports.size(), 2u);
    for (const InputEvent& report : Reports) {
        EXPECT_EQ(report.Target, applicationWindow);
        EXPECT_EQ(report.Msg, CN_ACTIVATEREQUEST);
    }
    // Nothing was written into the list folder.
    EXPECT_TRUE(fs::is_empty(Root / "lists"));
}

// A later start hands the copy that runs its activation token, the window
// system's leave to bring a window forward: as it was, none, or cut where
// a token can be no longer.
TEST_F(FolderInstance, ALaterStartHandsItsActivationTokenToTheRunningCopy)
{
    std::vector<std::string> told;
    QtFolderInstance holder(RuntimeDir(), [&](const std::string& token) { told.push_back(token); });
    ASSERT_TRUE(holder.Take());
    const std::string longToken(10000, 't');
    const std::vector<std::string> tokens = {"kwin-7", "", longToken};
    for (const std::string& token : tokens)
        EXPECT_FALSE(StartAgain([token] { return token; }));
    EXPECT_FALSE(StartAgain());
    RunUntil([&] { return told.size() == tokens.size() + 1; });
    EXPECT_EQ(told, (std::vector<std::string>{"kwin-7", "", std::string(4096, 't'), ""}));
}

TEST_F(FolderInstance, AnotherFolderIsACopyOfItsOwn)
{
    ASSERT_TRUE(B.TakeListFolder());
    fs::current_path(Root / "other");
    int told = 0;
    QtFolderInstance other(RuntimeDir(), [&](const std::string&) { ++told; });
    EXPECT_TRUE(other.Take());
    // The folder that copy holds reports to it, not to the backend.
    EXPECT_FALSE(StartAgain());
    RunUntil([&] { return told == 1; });
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(Reports.empty());
}

TEST_F(FolderInstance, TheFolderIsFreeWhenItsCopyEndsAndALeftSocketIsReplaced)
{
    {
        QtFolderInstance first(RuntimeDir(), [](const std::string&) {});
        ASSERT_TRUE(first.Take());
        EXPECT_TRUE(fs::exists(Path(".lock")));
        EXPECT_TRUE(fs::is_socket(Path(".socket")));
    }
    // The copy that ended took its lock file and socket with it.
    EXPECT_TRUE(fs::is_empty(Root / "runtime"));
    EXPECT_TRUE(fs::is_empty(Root / "lists"));
    // A copy that crashed left its socket file, with nobody listening.
    const fs::path socketPath = Path(".socket");
    const int left = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.native().copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(left, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(left);
    ASSERT_TRUE(fs::is_socket(socketPath));

    ASSERT_TRUE(B.TakeListFolder());
    EXPECT_FALSE(StartAgain());
    RunUntil([&] { return !Reports.empty(); });
    EXPECT_EQ(Reports.size(), 1u);
}

// The lock file of a copy that ended, opened by a start waiting for it, is
// not the folder's lock any more once removed.
TEST_F(FolderInstance, ALockFileRemovedUnderAWaitingStartIsNotHeld)
{
    auto first = std::make_unique<QtFolderInstance>(RuntimeDir(), [](const std::string&) {});
    ASSERT_TRUE(first->Take());
    // Ends while a later start holds its lock file open, about to lock it.
    const int waiting = open(Path(".lock").c_str(), O_RDWR);
    ASSERT_GE(waiting, 0);
    first.reset();
    ASSERT_EQ(flock(waiting, LOCK_EX | LOCK_NB), 0);
    // The lock of a file with no name keeps nobody out.
    ASSERT_TRUE(B.TakeListFolder());
    EXPECT_FALSE(StartAgain());
    close(waiting);
}

// A runtime folder that cannot hold the lock or the socket does not keep
// the program from starting; a deep one is reached another way.
TEST_F(FolderInstance, ARuntimeFolderThatCannotHoldTheLockStillLetsTheProgramRun)
{
    struct Case {
        const char* name;
        std::function<void()> spoil;
        bool oneCopy;
    } cases[] = {
        {"lock path a folder", [] { fs::create_directory(Path(".lock")); }, false},
        {"lock path a dangling link", [] { fs::create_symlink("/nonexistent/tokotoko", Path(".lock")); }, false},
        {"lock path a link to a file",
         [&] {
             std::ofstream(Root / "other" / "file") << "kept";
             fs::create_symlink(Root / "other" / "file", Path(".lock"));
         },
         false},
        {"socket path a folder", [] { fs::create_directory(Path(".socket")); }, false},
        {"runtime folder too deep for a socket address",
         [&] {
             const fs::path deep = Root / "runtime" / std::string(100, 'd') / std::string(100, 'e');
             fs::create_directories(deep);
             setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        testing::internal::CaptureStderr();
        EXPECT_TRUE(B.TakeListFolder());
        if (c.oneCopy) {
            EXPECT_FALSE(StartAgain());
        }
        const std::string said = testing::internal::GetCapturedStderr();
        if (c.oneCopy)
            EXPECT_EQ(said, "");
        else
            EXPECT_NE(said.find("running without looking for a copy already running here"), std::string::npos) << said;
        EXPECT_TRUE(fs::is_empty(Root / "lists"));
        fs::remove_all(Root / "runtime");
        fs::create_directory(Root / "runtime");
        setenv("XDG_RUNTIME_DIR", (Root / "runtime").c_str(), 1);
    }
}

TEST_F(FolderInstance, WithoutARuntimeDirectoryEveryStartRunsOnItsOwn)
{
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_TRUE(B.TakeListFolder());
    EXPECT_TRUE(fs::is_empty(Root / "runtime"));
    EXPECT_TRUE(fs::is_empty(Root / "lists"));
}

}  // namespace
}  // namespace vcl
