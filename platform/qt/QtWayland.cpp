#include "platform/qt/QtWayland.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <plasma-shell-client.h>
#include <wayland-client.h>
#include <xdg-activation-v1-client.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace vcl {
namespace {

constexpr int AttentionDelayMs = 500;
constexpr char AppId[] = "tokotoko-bell";

// The compositor's globals the backend speaks to itself, bound once on
// Qt's connection, on a queue of their own so that their answers are read
// here and not by Qt; each is null when the compositor offers none.
struct Globals {
    wl_display* Display = nullptr;
    wl_event_queue* Queue = nullptr;
    xdg_activation_v1* Activation = nullptr;
    org_kde_plasma_shell* PlasmaShell = nullptr;  // KWin's; set_skip_taskbar came with version 2
    wl_seat* Seat = nullptr;                       // the first; wl_keyboard.release came with version 3
};

constexpr std::uint32_t PlasmaShellVersion = 2;
constexpr std::uint32_t SeatVersion = 3;

void Announced(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version)
{
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0)
        globals->Activation =
            static_cast<xdg_activation_v1*>(wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
    else if (std::strcmp(interface, org_kde_plasma_shell_interface.name) == 0 && version >= PlasmaShellVersion)
        globals->PlasmaShell = static_cast<org_kde_plasma_shell*>(
            wl_registry_bind(registry, name, &org_kde_plasma_shell_interface, PlasmaShellVersion));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && version >= SeatVersion && !globals->Seat)
        globals->Seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, SeatVersion));
}
void Withdrawn(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener RegistryListener = {Announced, Withdrawn};

// What the seat offers, told at its binding and at each change.
std::uint32_t& SeatCapabilitiesNow()
{
    static std::uint32_t capabilities = 0;
    return capabilities;
}
void SeatCapabilities(void*, wl_seat*, std::uint32_t capabilities) { SeatCapabilitiesNow() = capabilities; }
void SeatName(void*, wl_seat*, const char*) {}
constexpr wl_seat_listener SeatListener = {SeatCapabilities, SeatName};

const Globals& CompositorGlobals()
{
    static const Globals globals = [] {
        Globals found;
        if (!OnWayland())
            return found;
        QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
        found.Display = native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"))
                               : nullptr;
        if (!found.Display)
            return found;
        found.Queue = wl_display_create_queue(found.Display);
        auto* display = static_cast<wl_display*>(wl_proxy_create_wrapper(found.Display));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(display), found.Queue);
        wl_registry* registry = wl_display_get_registry(display);
        wl_registry_add_listener(registry, &RegistryListener, &found);
        wl_display_roundtrip_queue(found.Display, found.Queue);
        if (found.Seat) {
            wl_seat_add_listener(found.Seat, &SeatListener, nullptr);
            wl_display_roundtrip_queue(found.Display, found.Queue);
        }
        wl_registry_destroy(registry);
        wl_proxy_wrapper_destroy(display);
        return found;
    }();
    return globals;
}

// The compositor's xdg_activation_v1 with its connection, or null when it
// offers none.
const Globals* CompositorActivation()
{
    const Globals& globals = CompositorGlobals();
    return globals.Activation ? &globals : nullptr;
}

void TokenDone(void* data, xdg_activation_token_v1*, const char* token) { *static_cast<std::string*>(data) = token; }
constexpr xdg_activation_token_v1_listener TokenListener = {TokenDone};

// A token from the compositor, for `surface` when one is given; the
// compositor decides whether it will activate anything. One for the input
// event of `serial` on the seat is kept for later, and names no program:
// the desktop would show the program's launch (KWin's launch feedback)
// until it is spent.
std::string GrantedToken(const Globals& activation, wl_surface* surface, std::uint32_t serial = 0)
{
    xdg_activation_token_v1* request = xdg_activation_v1_get_activation_token(activation.Activation);
    std::string token;
    xdg_activation_token_v1_add_listener(request, &TokenListener, &token);
    if (serial)
        xdg_activation_token_v1_set_serial(request, serial, activation.Seat);
    else
        xdg_activation_token_v1_set_app_id(request, AppId);
    if (surface)
        xdg_activation_token_v1_set_surface(request, surface);
    xdg_activation_token_v1_commit(request);
    while (token.empty() && wl_display_dispatch_queue(activation.Display, activation.Queue) >= 0) {
    }
    xdg_activation_token_v1_destroy(request);
    return token;
}

// The serial of a keyboard's entry into `surface`: a keyboard made for
// the asking is entered at once into the surface that has the seat's
// keyboard, if it is one of the program's; 0 when `surface` has it not.
struct KeyboardEntry {
    wl_surface* Surface = nullptr;
    std::uint32_t Serial = 0;
};
void KeymapGiven(void*, wl_keyboard*, std::uint32_t, int fd, std::uint32_t) { close(fd); }
void Entered(void* data, wl_keyboard*, std::uint32_t serial, wl_surface* surface, wl_array*)
{
    *static_cast<KeyboardEntry*>(data) = {surface, serial};
}
void Left(void* data, wl_keyboard*, std::uint32_t, wl_surface*) { *static_cast<KeyboardEntry*>(data) = {}; }
void KeyGiven(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void ModifiersGiven(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void RepeatGiven(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
constexpr wl_keyboard_listener KeyboardListener = {KeymapGiven, Entered, Left, KeyGiven, ModifiersGiven, RepeatGiven};

std::uint32_t KeyboardEntrySerial(const Globals& globals, wl_surface* surface)
{
    wl_display_dispatch_queue_pending(globals.Display, globals.Queue);
    if (!(SeatCapabilitiesNow() & WL_SEAT_CAPABILITY_KEYBOARD))
        return 0;
    wl_keyboard* keyboard = wl_seat_get_keyboard(globals.Seat);
    KeyboardEntry entry;
    wl_keyboard_add_listener(keyboard, &KeyboardListener, &entry);
    wl_display_roundtrip_queue(globals.Display, globals.Queue);
    wl_keyboard_release(keyboard);
    return entry.Surface == surface ? entry.Serial : 0;
}

wl_surface* SurfaceOf(QWindow* window)
{
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    return native && window ? static_cast<wl_surface*>(native->nativeResourceForWindow("surface", window)) : nullptr;
}

// The helper of type T a native window holds, made at the first asking
// from the window and `made`.
template <class T, class... Made> T& HeldBy(QWindow* window, Made... made)
{
    for (QObject* child : window->children())
        if (auto* held = dynamic_cast<T*>(child))
            return *held;
    return *new T(window, made...);
}

// Whether a native window is to stay out of the task manager, said to
// KWin through an org_kde_plasma_surface. Qt makes the window's surface
// anew at each map and destroys it at each unmap, and the compositor keeps
// the hint with the surface: so it is said again when the window is first
// exposed after a map (before Qt draws into it, so the window never
// appears in the task manager), and withdrawn as the window is unmapped,
// before its surface goes. It lives as long as its native window.
class TaskbarHint final : public QObject {
public:
    explicit TaskbarHint(QWindow* window) : QObject(window), FWindow(window)
    {
        window->installEventFilter(this);
        connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
            if (!visible)
                Withdraw();
        });
    }
    ~TaskbarHint() override { Withdraw(); }
    TaskbarHint(const TaskbarHint&) = delete;
    TaskbarHint& operator=(const TaskbarHint&) = delete;

    void Set(bool skip)
    {
        FSkip = skip;
        if (FSurface)
            Say();
        else
            AttachIfSkipped();
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && !FSurface)
            AttachIfSkipped();
        return false;
    }

private:
    // A surface without the hint is in the task manager.
    void AttachIfSkipped()
    {
        if (!FSkip || !FWindow->isExposed())
            return;
        if (wl_surface* surface = SurfaceOf(FWindow)) {
            FSurface = org_kde_plasma_shell_get_surface(CompositorGlobals().PlasmaShell, surface);
            Say();
        }
    }
    void Say()
    {
        org_kde_plasma_surface_set_skip_taskbar(FSurface, FSkip ? 1 : 0);
        wl_display_flush(CompositorGlobals().Display);
    }
    void Withdraw()
    {
        if (FSurface)
            org_kde_plasma_surface_destroy(std::exchange(FSurface, nullptr));
    }

    QWindow* FWindow;
    org_kde_plasma_surface* FSurface = nullptr;
    bool FSkip = false;
};

// A token kept for a window that may have to ask for the keyboard back
// (one kept on top). KWin grants a token only to the window that has the
// keyboard, and honours it later while the window that took the keyboard
// since has not been used after the input event the token names: so the
// window asks for one each time it gets the keyboard, naming the entry of
// the keyboard into it, and spends it when it asks to be activated again.
// One asked for a surface goes with it as the window is unmapped. It lives
// as long as its native window.
class SpareToken final : public QObject {
public:
    explicit SpareToken(QWindow* window) : QObject(window), FWindow(window)
    {
        connect(window, &QWindow::activeChanged, this, &SpareToken::Renew);
        connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
            if (!visible)
                FToken.clear();
        });
        Renew();
    }

    std::string Take() { return std::exchange(FToken, {}); }

private:
    void Renew()
    {
        if (!FWindow->isActive())
            return;
        FToken.clear();
        const Globals& globals = CompositorGlobals();
        wl_surface* surface = SurfaceOf(FWindow);
        if (const std::uint32_t serial = surface ? KeyboardEntrySerial(globals, surface) : 0)
            FToken = GrantedToken(globals, surface, serial);
    }

    QWindow* FWindow;
    std::string FToken;
};

// The token for the next activation: at first the one the launcher gave
// this start where the desktop entry asks for launch feedback, which the
// first window spends as it comes, ending the feedback; later the one a
// later start handed over. A launcher names it XDG_ACTIVATION_TOKEN, or
// (GLib before 2.76: GNOME Shell 43) only DESKTOP_STARTUP_ID, the id of
// its launch sequence, which Mutter takes as a token.
std::string& HandedToken()
{
    static std::string token = [] {
        for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"})
            if (const char* launcher = std::getenv(name); launcher && *launcher)
                return std::string(launcher);
        return std::string();
    }();
    return token;
}

// The window whose activation was asked for last: the keyboard is no
// longer meant for one asked for before it.
QPointer<QWidget>& LastAsked()
{
    static QPointer<QWidget> asked;
    return asked;
}

// Asks for a window's activation once it is on the screen: a compositor
// drops a request for a surface it has not mapped yet (sway), and maps it
// at its first picture, which Qt commits as it handles the first expose.
// So a request made before waits for that expose and goes out after it,
// unless another window was asked for meanwhile.
// One lives with each native window that has needed it.
class ActivationOnceMapped final : public QObject {
public:
    ActivationOnceMapped(QWindow* window, QWidget* widget) : QObject(window), FWidget(widget)
    {
        window->installEventFilter(this);
    }

    void Ask() { FAsked = true; }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (FAsked && event->type() == QEvent::Expose && FWidget->windowHandle()->isExposed()) {
            FAsked = false;
            QWidget* widget = FWidget;
            QTimer::singleShot(0, widget, [widget] {
                if (LastAsked() == widget)
                    RequestActivation(widget);
            });
        }
        return false;
    }

private:
    QWidget* FWidget;
    bool FAsked = false;
};

}  // namespace

bool OnWayland()
{
    static const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    return wayland;
}

void RemapTransientChildren(QWidget* parent)
{
    QWindow* parentWindow = parent->windowHandle();
    if (!parentWindow)
        return;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != parent && window->isVisible() && window->windowHandle() &&
            window->windowHandle()->transientParent() == parentWindow) {
            window->hide();
            window->show();
            RemapTransientChildren(window);
        }
    }
}

void SetSkipTaskbarOnWayland(QWidget* window, bool skip)
{
    window->winId();
    if (CompositorGlobals().PlasmaShell)
        HeldBy<TaskbarHint>(window->windowHandle()).Set(skip);
}

void RequestActivation(QWidget* window)
{
    LastAsked() = window;
    window->winId();
    if (window->isVisible() && !window->windowHandle()->isExposed()) {
        HeldBy<ActivationOnceMapped>(window->windowHandle(), window).Ask();
        return;
    }
    const Globals* activation = CompositorActivation();
    wl_surface* surface = activation ? SurfaceOf(window->windowHandle()) : nullptr;
    if (surface) {
        std::string token = std::exchange(HandedToken(), {});
        if (window->windowFlags() & Qt::WindowStaysOnTopHint) {
            std::string spare = HeldBy<SpareToken>(window->windowHandle()).Take();
            if (token.empty())
                token = std::move(spare);
        }
        if (token.empty())
            token = GrantedToken(*activation, surface);
        xdg_activation_v1_activate(activation->Activation, token.c_str(), surface);
        wl_display_flush(activation->Display);
    } else {
        window->activateWindow();
    }
    // A window just mapped is usually given the keyboard at once; one the
    // compositor leaves inactive asks for the user's attention instead.
    // Where another of the program's windows has the keyboard (Mutter
    // grants a token only with the serial of an input event, which a
    // window mapped a moment after ours and given the keyboard never
    // had), it is mapped anew: the compositor gives the keyboard to a
    // window it maps, as to the one that took it.
    QTimer::singleShot(AttentionDelayMs, window, [window] {
        if (!window->isVisible() || window->isActiveWindow())
            return;
        if (QGuiApplication::focusWindow() && LastAsked() == window) {
            window->hide();
            window->show();
            RemapTransientChildren(window);
        } else {
            QApplication::alert(window);
        }
    });
}

std::string ActivationTokenForRunningCopy()
{
    if (std::string own = std::exchange(HandedToken(), {}); !own.empty())
        return own;
    const Globals* activation = CompositorActivation();
    return activation ? GrantedToken(*activation, nullptr) : std::string();
}

void HandActivationToken(std::string token) { HandedToken() = std::move(token); }

std::unique_ptr<QObject> WatchKeyboardLeaving(std::function<void()> keyboardGone)
{
    if (!OnWayland())
        return nullptr;
    // Qt settles a leave followed at once by an entry into another of the
    // program's surfaces before it names the focus window, so a move
    // between them names no window in between.
    auto watch = std::make_unique<QObject>();
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, watch.get(),
                     [keyboardGone = std::move(keyboardGone)](QWindow* focus) {
                         if (!focus)
                             keyboardGone();
                     });
    return watch;
}

}  // namespace vcl
