// One copy per list folder: the backend's claim on the current directory,
// with later starts played by more claims from this process (flock locks
// of separate opens exclude each other within one process too).
#include "platform/qt/QtBackend.h"
#include "platform/qt/QtInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <vector>

#include <sys/socket.h>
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
    static bool StartAgain()
    {
        return QtFolderInstance(RuntimeDir(), [] { ADD_FAILURE() << "a start that ended was told"; }).Take();
    }
    static std::string RuntimeDir() { return std::getenv("XDG_RUNTIME_DIR"); }
    // Runs Qt's event loop until `done`, or for ten seconds at most,
    // keeping what the backend reports.
    void RunUntil(const std::function<bool()>& done)
    {
        EventSource& events = B.Events();
        const std::int64_t deadline = events.MonotonicMs() + 10000;
        while (!done() && events.MonotonicMs() < deadline)
            if (const auto event = events.Wait(std::min(deadline, events.MonotonicMs() + 50)))
                Reports.push_back(*event);
    }

    QtBackend B;
    fs::path Root;
    std::vector<InputEvent> Reports;

private:
    fs::path FPreviousDir;
};

TEST_F(FolderInstance, ASecondStartInTheFolderIsReportedToTheApplicationWindow)
{
    constexpr HWND applicationWindow = 42;
    B.Desktop().SetApplicationWindow(applicationWindow);
    ASSERT_TRUE(B.TakeFolder());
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

TEST_F(FolderInstance, AnotherFolderIsACopyOfItsOwn)
{
    ASSERT_TRUE(B.TakeFolder());
    fs::current_path(Root / "other");
    int told = 0;
    QtFolderInstance other(RuntimeDir(), [&] { ++told; });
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
        QtFolderInstance first(RuntimeDir(), [] {});
        ASSERT_TRUE(first.Take());
    }
    EXPECT_TRUE(fs::is_empty(Root / "lists"));
    // A copy that crashed left its socket file, with nobody listening.
    const fs::path socketPath = [&] {
        for (const fs::directory_entry& entry : fs::directory_iterator(Root / "runtime"))
            if (entry.path().extension() == ".lock")
                return fs::path(entry.path()).replace_extension(".socket");
        throw std::runtime_error("no lock file");
    }();
    const int left = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.native().copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(left, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(left);
    ASSERT_TRUE(fs::is_socket(socketPath));

    ASSERT_TRUE(B.TakeFolder());
    EXPECT_FALSE(StartAgain());
    RunUntil([&] { return !Reports.empty(); });
    EXPECT_EQ(Reports.size(), 1u);
}

TEST_F(FolderInstance, WithoutARuntimeDirectoryEveryStartRunsOnItsOwn)
{
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_TRUE(B.TakeFolder());
    EXPECT_TRUE(fs::is_empty(Root / "runtime"));
    EXPECT_TRUE(fs::is_empty(Root / "lists"));
}

}  // namespace
}  // namespace vcl
