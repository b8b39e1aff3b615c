/*
 * Builds the Win32 parts once and makes the peers through which the layer drives native windows.
 * The constructor makes the font cache and the event source first, since the desktop takes the
 * fonts and the tray and the session take the events. Each Create function then builds a peer from
 * the caller's handle and a fresh Context, which ties it to that same event source, font cache and
 * owner window. The list folder comes later, when TakeListFolder asks for it.
 */
#include "platform/win32/Win32Backend.h"

#include "platform/win32/Win32Desktop.h"
#include "platform/win32/Win32Events.h"
#include "platform/win32/Win32Folder.h"
#include "platform/win32/Win32Peers.h"
#include "platform/win32/Win32Session.h"
#include "platform/win32/Win32Tray.h"

namespace vcl {

// The fonts outlive every window that uses them: the backend's last member
// to go.
struct Win32Backend::Parts {
    FontCache Fonts;
};

Win32Backend::Win32Backend()
    : FParts(std::make_unique<Parts>()),
      FEvents(std::make_unique<Win32EventSource>()),
      FDesktop(std::make_unique<Win32Desktop>(FParts->Fonts)),
      FTray(std::make_unique<Win32NotificationArea>(*FEvents)),
      FSession(std::make_unique<Win32Session>(*FEvents)),
      FFiles(std::make_unique<Win32FileSystem>())
{
    // Each window at its own screen's scale, as the program's manifest
    // declares it (set here too for a process without that manifest).
    if (!SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2))
        SetProcessDPIAware();
}

// Defined here, where Parts and the other held classes are complete, because unique_ptr needs that
// to delete them. Members go in reverse of their declaration: the folder first, while the event
// source and the desktop its callback uses still stand, and the fonts last.
Win32Backend::~Win32Backend() = default;

EventSource& Win32Backend::Events() { return *FEvents; }
DesktopServices& Win32Backend::Desktop() { return *FDesktop; }
NotificationArea& Win32Backend::Tray() { return *FTray; }
FileSystem& Win32Backend::Files() { return *FFiles; }

bool Win32Backend::TakeListFolder()
{
    // The callback looks up the application window when it runs, not now, so a window set after
    // this call still gets the request.
    FFolder = std::make_unique<Win32Folder>(
        [this] { FEvents->Report(FDesktop->ApplicationWindow(), CN_ACTIVATEREQUEST); });
    return TakeListFolderWith(FFolder);
}

Win32PeerContext Win32Backend::Context() { return {*FEvents, FParts->Fonts, FDesktop->OwnerWindow()}; }

std::unique_ptr<FormPeer> Win32Backend::CreateForm(HWND handle, const std::string& name)
{
    return std::make_unique<Win32FormPeer>(handle, name, Context());
}

std::unique_ptr<LabelPeer> Win32Backend::CreateLabel(WindowPeer& parent, HWND handle, const std::string& name)
{
    // NativeOf gives the Win32 side of the parent peer, whose window becomes the parent of the new
    // control. The other control peers below are made the same way.
    return std::make_unique<Win32LabelPeer>(NativeOf(parent), handle, name, Context());
}

std::unique_ptr<ButtonPeer> Win32Backend::CreateButton(WindowPeer& parent, HWND handle, const std::string& name)
{
    return std::make_unique<Win32ButtonPeer>(NativeOf(parent), handle, name, Context());
}

std::unique_ptr<ComboBoxPeer> Win32Backend::CreateComboBox(WindowPeer& parent, HWND handle, const std::string& name)
{
    return std::make_unique<Win32ComboBoxPeer>(NativeOf(parent), handle, name, Context());
}

std::unique_ptr<ImagePeer> Win32Backend::CreateImage(WindowPeer& parent, HWND handle, const std::string& name)
{
    return std::make_unique<Win32ImagePeer>(NativeOf(parent), handle, name, Context());
}

std::unique_ptr<MessageBoxPeer> Win32Backend::ShowMessageBox(HWND handle, const AnsiString& text,
                                                             const AnsiString& caption, BeepKind icon,
                                                             FormPeer* owner, bool stayOnTop)
{
    return std::make_unique<Win32MessageBoxPeer>(handle, text, caption, icon, owner, stayOnTop, Context());
}

std::unique_ptr<PopupMenuPeer> Win32Backend::CreatePopupMenu(HWND handle)
{
    return std::make_unique<Win32PopupMenuPeer>(handle, Context());
}

}  // namespace vcl
