// The Win32 backend: the layer's windows as native Windows windows.
//
// Implements: the whole contract, with tooltips, the tab order, the
// application's title (its hidden owner window's, which the taskbar
// shows) and the taskbar's way back to a minimised window
// (MinimizedWindowsReachable).
// Lacks: menus for the tray host (a Windows shell never draws one: it
// reports the right click and the program opens its own), and word of the
// keyboard given to no window (Windows always keeps a foreground window).
//
// It is made of the event source (Win32Events.h: native dispatch on a
// fiber of its own, so that the system's modal loops -- a pop-up menu, a
// message box, a title bar dragged -- run inside Wait while the layer's
// timers stay live), one peer per kind of native object (Win32Peers.h),
// the desktop's services and the application window (Win32Desktop.h), the
// notification area through Shell_NotifyIconW (Win32Tray.h), the list
// folder's one copy and its files (Win32Folder.h). Texts reach Windows
// through the W functions only, converted with the layer's own CP932
// tables, so the system's code page never matters.
// This header names no Windows type: the program's other files never see
// <windows.h>.
#pragma once

#include "platform/Backend.h"

#include <memory>

namespace vcl {

class Win32EventSource;
class Win32Desktop;
class Win32NotificationArea;
class Win32Folder;
class Win32Session;
struct Win32PeerContext;

class Win32Backend final : public Backend {
public:
    Win32Backend();
    ~Win32Backend() override;
    Win32Backend(const Win32Backend&) = delete;
    Win32Backend& operator=(const Win32Backend&) = delete;

    bool HasCapability(Capability capability) const override
    {
        return capability == Capability::MinimizedWindowsReachable;
    }
    EventSource& Events() override;
    DesktopServices& Desktop() override;
    NotificationArea& Tray() override;
    FileSystem& Files() override;
    std::unique_ptr<FormPeer> CreateForm(HWND handle, const std::string& name) override;
    std::unique_ptr<LabelPeer> CreateLabel(WindowPeer& parent, HWND handle, const std::string& name) override;
    std::unique_ptr<ButtonPeer> CreateButton(WindowPeer& parent, HWND handle, const std::string& name) override;
    std::unique_ptr<ComboBoxPeer> CreateComboBox(WindowPeer& parent, HWND handle, const std::string& name) override;
    std::unique_ptr<ImagePeer> CreateImage(WindowPeer& parent, HWND handle, const std::string& name) override;
    std::unique_ptr<MessageBoxPeer> ShowMessageBox(HWND handle, const AnsiString& text, const AnsiString& caption,
                                                   BeepKind icon, FormPeer* owner, bool stayOnTop) override;
    std::unique_ptr<PopupMenuPeer> CreatePopupMenu(HWND handle) override;
    // A named mutex for the folder's identity, and a hidden window the
    // next start finds (Win32Folder.h).
    bool TakeListFolder() override;

    // What the desktop shows: for tests, which read the screen through it.
    Win32NotificationArea& NotificationIcons() { return *FTray; }

private:
    struct Parts;
    Win32PeerContext Context();

    std::unique_ptr<Parts> FParts;
    std::unique_ptr<Win32EventSource> FEvents;
    std::unique_ptr<Win32Desktop> FDesktop;
    std::unique_ptr<Win32NotificationArea> FTray;
    std::unique_ptr<Win32Session> FSession;
    std::unique_ptr<FileSystem> FFiles;
    std::unique_ptr<Win32Folder> FFolder;
};

}  // namespace vcl
