// The screen of the Win32 backend as a person at it sees and uses it, for
// tests: the conformance suite's harness (tests/platform/BackendConformance.h
// lists what each call does). The person's input is given as the system
// gives it -- a button's click message, text typed into a combo box's
// field, the keys a menu's loop reads, the shell's mouse messages for a
// notification icon -- and the screen is read back through the system's
// own calls. It names no Windows type, so a test that includes the layer's
// headers with their Win32 names need not see <windows.h>.
#pragma once

#include "platform/win32/Win32Backend.h"

#include <memory>
#include <string>
#include <vector>

// MessageBox is this class's own name beside <windows.h> too, as in the
// layer (platform/WinTypes.h).
#pragma push_macro("MessageBox")
#undef MessageBox

namespace vcl {

class Win32Folder;

class Win32Screen {
public:
    Win32Screen();
    ~Win32Screen();
    Win32Screen(const Win32Screen&) = delete;
    Win32Screen& operator=(const Win32Screen&) = delete;

    vcl::Backend& Backend() { return B; }
    Win32Backend& Win32() { return B; }

    bool Click(const std::string& name);
    bool Type(const std::string& name, const std::string& utf8);
    bool Choose(const std::string& name, int index);
    bool Close(const std::string& name);
    std::string Text(const std::string& name);
    bool Shown(const std::string& name);
    bool Enabled(const std::string& name);
    TRect Pixels(const std::string& name);
    double PixelsPerUnit(const std::string& name);
    bool Focused(const std::string& name);
    bool Minimized(const std::string& name);
    bool Active(const std::string& name);
    bool Above(const std::string& upper, const std::string& lower);
    bool Minimize(const std::string& name);
    bool Restore(const std::string& name);
    std::vector<std::string> TrayMenu() { return {}; }
    bool ChooseTrayMenuItem(int) { return false; }
    // The shell's mouse messages (WM_LBUTTONDOWN...) for the first icon;
    // false if there is none.
    bool PostTrayMouse(const std::vector<unsigned>& messages);
    std::vector<std::string> TrayIcons();
    // Wine's tray is its own; a test cannot start or end the shell's.
    bool SetTrayHost(bool) { return false; }
    std::vector<std::string> Menu();
    bool ChooseMenuItem(int index);
    std::vector<std::string> MessageBox();
    bool DismissMessageBox();
    bool Activate(const std::string& name);
    bool EndSession();
    bool StartAgain();
    bool HoldFolderElsewhere();
    // The system's move loop for a form, as from its window menu's Move:
    // begun, whether it runs, and ended by Enter.
    bool BeginMove(const std::string& form);
    bool Moving();
    bool EndMove(const std::string& form);

private:
    Win32Backend B;
    std::unique_ptr<Win32Folder> FElsewhere;
};

}  // namespace vcl

#pragma pop_macro("MessageBox")
