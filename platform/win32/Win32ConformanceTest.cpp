// The backend checks, on Win32 (under wine here), with the person at the
// screen played by Win32Screen.
#include "platform/win32/Win32Screen.h"
#include "tests/platform/BackendConformance.h"

namespace {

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
};

}  // namespace

namespace conformance {
INSTANTIATE_TYPED_TEST_SUITE_P(Win32, BackendConformance, Win32Harness);
}
