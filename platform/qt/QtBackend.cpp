#include "platform/qt/QtBackend.h"

#include "platform/posix/PosixFiles.h"
#include "platform/qt/QtAccessible.h"
#include "platform/qt/QtDesktop.h"
#include "platform/qt/QtDesktopLook.h"
#include "platform/qt/QtEvents.h"
#include "platform/qt/QtInstance.h"
#include "platform/qt/QtPeers.h"
#include "platform/qt/QtSession.h"
#include "platform/qt/QtText.h"
#include "platform/qt/QtTray.h"
#include "platform/qt/QtWayland.h"
#include "platform/qt/QtX11.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

namespace vcl {
namespace {

// Qt keeps argc and argv for the application's lifetime and reads options
// such as -platform from them. It gets a fixed name, so the program's own
// command line never changes how Qt behaves, and the window system the
// desktop gives: in a Wayland session (WAYLAND_DISPLAY) Wayland itself,
// X11 (through XWayland) only when Qt cannot open Wayland -- Qt on its own
// would take X11 on some desktops. QT_QPA_PLATFORM, when set, decides.
int gArgc = 1;
char gArg0[] = "tokotoko-bell";
char gPlatformOption[] = "-platform";
char gWaylandFirst[] = "wayland;xcb";
char gThemeOption[] = "-platformtheme";
char gGnomeTheme[] = "gnome";
char* gArgv[] = {gArg0, nullptr, nullptr, nullptr, nullptr, nullptr};

bool Set(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

void ChoosePlatform()
{
    if (Set("WAYLAND_DISPLAY") && !Set("QT_QPA_PLATFORM")) {
        gArgv[gArgc++] = gPlatformOption;
        gArgv[gArgc++] = gWaylandFirst;
    }
}

// The program only ever paints into shared memory: on Wayland Qt would
// load its EGL client-buffer integration, and with it the GL stack, for
// nothing. QT_WAYLAND_CLIENT_BUFFER_INTEGRATION, when set, decides.
bool ChooseNoClientBuffers()
{
    if (Set("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION"))
        return false;
    setenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "none", 1);
    return true;
}

// What Qt says, at the first window, of the integration it was told not
// to load is not said; the rest goes on to the handler before.
QtMessageHandler gBeforeNoClientBuffers = nullptr;
void DropNoClientBuffers(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (!text.startsWith(QLatin1String("Failed to load client buffer integration")) &&
        !text.startsWith(QLatin1String("Available client buffer integrations")))
        gBeforeNoClientBuffers(type, context, text);
}

// On a GTK-based desktop Qt would take its GTK 3 theme, which initialises
// GTK and the GL stack beneath it: its own GNOME theme is taken instead,
// with the desktop's font from the settings portal (QtDesktopLook.h). Qt
// tries the theme plugins of the desktop's names before any theme of its
// own, so the desktop is not named to it while the application is made.
// QT_QPA_PLATFORMTHEME, when set, decides.
bool ChooseTheme()
{
    if (Set("QT_QPA_PLATFORMTHEME") || !GtkBasedDesktop())
        return false;
    gArgv[gArgc++] = gThemeOption;
    gArgv[gArgc++] = gGnomeTheme;
    QGuiApplication::setDesktopSettingsAware(false);
    return true;
}

// Qt's messages while the application is made, held back: when no
// platform plugin can start, Qt says so over several lines and aborts.
struct HeldMessage {
    QtMsgType Type;
    std::string Category;
    QString Text;
};
std::mutex gHeldLock;
std::vector<HeldMessage> gHeld;

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    std::lock_guard lock(gHeldLock);
    if (type == QtFatalMsg) {
        // The first thing said is the cause ("could not connect to
        // display :9"); the fatal message only lists the plugins.
        const QString& cause = gHeld.empty() ? text : gHeld.front().Text;
        QtBackend::EndForNoDisplay(cause.section(QLatin1Char('\n'), 0, 0).toStdString());
    }
    gHeld.push_back({type, context.category ? context.category : "", text});
}

// Makes the application; a display Qt cannot open ends the process with
// EndForNoDisplay. Otherwise what Qt said meanwhile is said now, as it
// would have been.
std::unique_ptr<QApplication> OpenApplication()
{
    const QtMessageHandler previous = qInstallMessageHandler(HoldMessage);
    ChoosePlatform();
    const bool noClientBuffers = ChooseNoClientBuffers();
    const bool gnomeTheme = ChooseTheme();
    auto app = std::make_unique<QApplication>(gArgc, gArgv);
    qInstallMessageHandler(previous);
    if (gnomeTheme) {
        QGuiApplication::setDesktopSettingsAware(true);
        if (const std::optional<QFont> font = DesktopInterfaceFont())
            QApplication::setFont(*font);
    }
    std::lock_guard lock(gHeldLock);
    for (const HeldMessage& message : gHeld)
        previous(message.Type, QMessageLogContext(nullptr, 0, nullptr, message.Category.c_str()), message.Text);
    gHeld.clear();
    if (noClientBuffers && OnWayland())
        gBeforeNoClientBuffers = qInstallMessageHandler(DropNoClientBuffers);
    return app;
}

}  // namespace

QtBackend::QtBackend()
    : FApp(OpenApplication()),
      FEvents(std::make_unique<QtEventSource>()),
      FDesktop(std::make_unique<QtDesktop>()),
      FTray(std::make_unique<QtNotificationArea>(
          *FEvents, [this] { FEvents->Report(FDesktop->ApplicationWindow(), CN_TRAYHOSTCHANGED); })),
      FBlocker(std::make_unique<InputBlocker>()),
      FSignals(std::make_unique<QtSessionSignals>(*FEvents)),
      FFiles(std::make_unique<PosixFileSystem>())
{
    // The program ends when its main form says so, not when Qt sees no
    // visible window (the alert hides every form for a while).
    QApplication::setQuitOnLastWindowClosed(false);
    // Desktops find the program's installed entry, and its icon, by name.
    QGuiApplication::setDesktopFileName(QStringLiteral("tokotoko-bell"));
    FApp->installEventFilter(FBlocker.get());
    const auto keyboardElsewhere = [this](bool toAnotherProgram) {
        FEvents->Report(FDesktop->ApplicationWindow(), CN_NOACTIVEWINDOW,
                        toAnotherProgram ? KeyboardWithAnotherProgram : KeyboardWithNoWindow);
    };
    FActiveWindowWatch = OnWayland() ? WatchKeyboardLeaving([keyboardElsewhere] { keyboardElsewhere(true); })
                                     : WatchNoActiveWindow(keyboardElsewhere);
    UseJapaneseDefaultFont();
    InstallAccessibility();
}

QtBackend::~QtBackend() = default;

bool QtBackend::DisplayAvailable() { return Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM"); }

bool QtBackend::TakeListFolder()
{
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    if (!runtimeDir || !*runtimeDir) {
        std::fprintf(stderr, "tokotoko-bell: XDG_RUNTIME_DIR is not set: a copy already running in this folder "
                             "cannot be found\n");
        return true;
    }
    FFolder = std::make_unique<QtFolderInstance>(
        runtimeDir,
        [this](const std::string& token) {
            if (OnWayland())
                HandActivationToken(token);
            else
                EndLaterStartSequence(token);
            FEvents->Report(FDesktop->ApplicationWindow(), CN_ACTIVATEREQUEST);
        },
        [] { return OnWayland() ? ActivationTokenForRunningCopy() : LaunchStartupId(); });
    return TakeListFolderWith(FFolder);
}

void QtBackend::EndForNoDisplay(const std::string& why)
{
    std::fprintf(stderr, "%s: no display to open windows on (%s)\n", gArg0, why.c_str());
    std::fflush(stderr);
    // Nothing else of the program has started; Qt may be half made.
    std::_Exit(1);
}

bool QtBackend::HasCapability(Capability capability) const
{
    switch (capability) {
    case Capability::MinimizedWindowsReachable:
        return !OnWayland();
    case Capability::TrayHostsDrawMenus:
        return true;
    }
    return false;
}

EventSource& QtBackend::Events() { return *FEvents; }
DesktopServices& QtBackend::Desktop() { return *FDesktop; }
NotificationArea& QtBackend::Tray() { return *FTray; }
FileSystem& QtBackend::Files() { return *FFiles; }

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
                                                          const AnsiString& caption, BeepKind icon, FormPeer* owner,
                                                          bool stayOnTop)
{
    return std::make_unique<QtMessageBoxPeer>(handle, text, Decode(caption), icon, owner, stayOnTop,
                                              QtPeerContext{*FEvents, *FBlocker});
}

}  // namespace vcl
