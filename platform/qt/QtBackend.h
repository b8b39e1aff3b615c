// The Qt 6 backend: the layer's windows as Qt widgets on X11 or Wayland.
//
// Implements: the whole contract, with tooltips, the tab order, the menus
// a StatusNotifierItem host draws (TrayHostsDrawMenus), and on X11 the
// desktop's way back to a minimised window (MinimizedWindowsReachable);
// word of the keyboard given to no window of the program, or to another
// program's (CN_NOACTIVEWINDOW), on Wayland as given to another program
// whenever it leaves the program's windows.
// Lacks: the application's title (the main form's window carries the
// taskbar button, with its caption); on Wayland, a way back to a minimised
// window, and a window kept above others or raised by the program itself.
//
// It is made of the event source (QtEvents.h), one peer class per kind of
// native object (QtPeers.h), the desktop's services (QtDesktop.h), the
// notification area (QtTray.h), the list folder's one copy (QtInstance.h)
// and its files, through POSIX (platform/posix); this class owns the
// QApplication and makes the peers.
// Its header names Qt's classes only by forward declaration, so that the
// program's other files never see a Qt header.
#pragma once

#include "platform/Backend.h"

#include <memory>
#include <string>

class QApplication;
class QObject;

namespace vcl {

class QtEventSource;
class QtDesktop;
class QtNotificationArea;
class QtSessionSignals;
class InputBlocker;
class QtFolderInstance;

class QtBackend final : public Backend {
public:
    QtBackend();
    ~QtBackend() override;
    QtBackend(const QtBackend&) = delete;
    QtBackend& operator=(const QtBackend&) = delete;

    // Whether a display is named at all: Qt aborts the process when there
    // is none, so the program asks first and explains.
    static bool DisplayAvailable();
    // Says in one line on stderr that there is no display to open windows
    // on, and why, and ends the process with exit status 1. The
    // constructor ends the process this way when Qt cannot open the
    // display it names (an X server that is not there), where Qt itself
    // would abort.
    [[noreturn]] static void EndForNoDisplay(const std::string& why);

    bool HasCapability(Capability capability) const override;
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
    // The lock and the socket of QtInstance.h. Without XDG_RUNTIME_DIR, or
    // with one that cannot hold them, the start says why on stderr.
    bool TakeListFolder() override;

private:
    std::unique_ptr<QApplication> FApp;
    std::unique_ptr<QtEventSource> FEvents;
    std::unique_ptr<QtDesktop> FDesktop;
    std::unique_ptr<QtNotificationArea> FTray;
    std::unique_ptr<InputBlocker> FBlocker;
    std::unique_ptr<QtFolderInstance> FFolder;
    std::unique_ptr<QtSessionSignals> FSignals;
    std::unique_ptr<FileSystem> FFiles;
    std::unique_ptr<QObject> FActiveWindowWatch;
};

}  // namespace vcl
