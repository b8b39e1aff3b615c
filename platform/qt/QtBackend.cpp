#include "platform/qt/QtBackend.h"

#include "platform/qt/QtDesktop.h"
#include "platform/qt/QtEvents.h"
#include "platform/qt/QtInstance.h"
#include "platform/qt/QtPeers.h"
#include "platform/qt/QtText.h"
#include "platform/qt/QtTray.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace vcl {
namespace {

// Qt keeps argc and argv for the application's lifetime and reads options
// such as -platform from them. It gets a fixed name and nothing else, so
// the program's own command line never changes how Qt behaves.
int gArgc = 1;
char gArg0[] = "tokotoko-bell";
char* gArgv[] = {gArg0, nullptr};

}  // namespace

QtBackend::QtBackend()
    : FApp(std::make_unique<QApplication>(gArgc, gArgv)),
      FEvents(std::make_unique<QtEventSource>()),
      FDesktop(std::make_unique<QtDesktop>()),
      FTray(std::make_unique<QtNotificationArea>(*FEvents)),
      FBlocker(std::make_unique<InputBlocker>())
{
    // The program ends when its main form says so, not when Qt sees no
    // visible window (the alert hides every form for a while).
    QApplication::setQuitOnLastWindowClosed(false);
    // Desktops find the program's installed entry, and its icon, by name.
    QGuiApplication::setDesktopFileName(QStringLiteral("tokotoko-bell"));
    FApp->installEventFilter(FBlocker.get());
    InstallFontSubstitutions();
}

QtBackend::~QtBackend() = default;

bool QtBackend::DisplayAvailable()
{
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

bool QtBackend::TakeFolder()
{
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    if (!runtimeDir || !*runtimeDir) {
        std::fprintf(stderr, "tokotoko-bell: XDG_RUNTIME_DIR is not set: a copy already running in this folder "
                             "cannot be found\n");
        return true;
    }
    FFolder = std::make_unique<QtFolderInstance>(
        runtimeDir, [this] { FEvents->Report(FDesktop->ApplicationWindow(), CN_ACTIVATEREQUEST); });
    return FFolder->Take();
}

EventSource& QtBackend::Events() { return *FEvents; }
DesktopServices& QtBackend::Desktop() { return *FDesktop; }
NotificationArea& QtBackend::Tray() { return *FTray; }

std::unique_ptr<PopupMenuPeer> QtBackend::CreatePopupMenu(HWND handle)
{
    return std::make_unique<QtPopupMenuPeer>(handle, *FEvents);
}

std::unique_ptr<FormPeer> QtBackend::CreateForm(HWND handle, const std::string& name)
{
    return std::make_unique<QtFormPeer>(handle, name, QtPeerContext{*FEvents, *FBlocker});
}

std::unique_ptr<LabelPeer> QtBackend::CreateLabel(WindowPeer& parent, HWND handle, const std::string& name)
{
    return std::make_unique<QtLabelPeer>(WidgetOf(parent), handle, name, QtPeerContext{*FEvents, *FBlocker});
}

std::unique_ptr<ButtonPeer> QtBackend::CreateButton(WindowPeer& parent, HWND handle, const std::string& name)
{
    return std::make_unique<QtButtonPeer>(WidgetOf(parent), handle, name, QtPeerContext{*FEvents, *FBlocker});
}

std::unique_ptr<ComboBoxPeer> QtBackend::CreateComboBox(WindowPeer& parent, HWND handle, const std::string& name)
{
    return std::make_unique<QtComboBoxPeer>(WidgetOf(parent), handle, name, QtPeerContext{*FEvents, *FBlocker});
}

std::unique_ptr<ImagePeer> QtBackend::CreateImage(WindowPeer& parent, HWND handle, const std::string& name)
{
    return std::make_unique<QtImagePeer>(WidgetOf(parent), handle, name, QtPeerContext{*FEvents, *FBlocker});
}

std::unique_ptr<MessageBoxPeer> QtBackend::ShowMessageBox(HWND handle, const AnsiString& text,
                                                          const AnsiString& caption, BeepKind icon)
{
    auto box = std::make_unique<QtMessageBoxPeer>(handle, text, Decode(caption.IsEmpty() ? FDesktop->Title() : caption),
                                                  icon, QtPeerContext{*FEvents, *FBlocker});
    FDesktop->Beep(icon);
    return box;
}

}  // namespace vcl
