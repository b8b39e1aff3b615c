// The backend checks, on Win32 (under wine here), with the person at the
// screen played by Win32Screen.
#include "tests/platform/win32/Win32Screen.h"
#include "tests/platform/BackendConformance.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace {

// A folder of the test's own as the current directory, so that tests run
// side by side never take one list folder.
class ScratchFolder {
public:
    ScratchFolder()
        : FBefore(std::filesystem::current_path()),
          FPath(std::filesystem::temp_directory_path() /
                ("tokotoko-conformance-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())))
    {
        std::filesystem::create_directories(FPath);
        std::filesystem::current_path(FPath);
    }
    ~ScratchFolder()
    {
        std::filesystem::current_path(FBefore);
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

private:
    std::filesystem::path FBefore, FPath;
};

class Win32Harness : public vcl::Win32Screen {
public:
    // The shell's mouse messages for each click, as wine's tray sends them.
    bool ClickTrayIcon(conformance::TrayClick click)
    {
        switch (click) {
        case conformance::TrayClick::Left:
            return PostTrayMouse({vcl::WM_MOUSEMOVE, vcl::WM_LBUTTONDOWN, vcl::WM_LBUTTONUP});
        case conformance::TrayClick::Double:
            return PostTrayMouse({vcl::WM_LBUTTONDOWN, vcl::WM_LBUTTONUP, vcl::WM_LBUTTONDBLCLK, vcl::WM_LBUTTONUP});
        case conformance::TrayClick::Right: return PostTrayMouse({vcl::WM_RBUTTONDOWN, vcl::WM_RBUTTONUP});
        }
        return false;
    }

private:
    ScratchFolder FFolder;
};

}  // namespace

namespace conformance {
INSTANTIATE_TYPED_TEST_SUITE_P(Win32, BackendConformance, Win32Harness);
}
