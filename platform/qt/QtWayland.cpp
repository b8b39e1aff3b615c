#include "platform/qt/QtWayland.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>
#include <xdg-activation-v1-client.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace vcl {
namespace {

constexpr int AttentionDelayMs = 500;
constexpr char AppId[] = "tokotoko-bell";

// xdg_activation_v1 on Qt's connection, bound once, on a queue of its own
// so that its answers are read here and not by Qt.
struct Activation {
    wl_display* Display = nullptr;
    wl_event_queue* Queue = nullptr;
    xdg_activation_v1* Global = nullptr;
};

void Announced(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t)
{
    if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0)
        static_cast<Activation*>(data)->Global =
            static_cast<xdg_activation_v1*>(wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
}
void Withdrawn(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener RegistryListener = {Announced, Withdrawn};

// The compositor's xdg_activation_v1, or null when it offers none.
const Activation* CompositorActivation()
{
    if (!OnWayland())
        return nullptr;
    static const Activation activation = [] {
        Activation found;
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
        wl_registry_destroy(registry);
        wl_proxy_wrapper_destroy(display);
        return found;
    }();
    return activation.Global ? &activation : nullptr;
}

void TokenDone(void* data, xdg_activation_token_v1*, const char* token) { *static_cast<std::string*>(data) = token; }
constexpr xdg_activation_token_v1_listener TokenListener = {TokenDone};

// A token from the compositor, for `surface` when one is given; the
// compositor decides whether it will activate anything.
std::string GrantedToken(const Activation& activation, wl_surface* surface)
{
    xdg_activation_token_v1* request = xdg_activation_v1_get_activation_token(activation.Global);
    std::string token;
    xdg_activation_token_v1_add_listener(request, &TokenListener, &token);
    xdg_activation_token_v1_set_app_id(request, AppId);
    if (surface)
        xdg_activation_token_v1_set_surface(request, surface);
    xdg_activation_token_v1_commit(request);
    while (token.empty() && wl_display_dispatch_queue(activation.Display, activation.Queue) >= 0) {
    }
    xdg_activation_token_v1_destroy(request);
    return token;
}

wl_surface* SurfaceOf(QWidget* window)
{
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    QWindow* handle = window->windowHandle();
    return native && handle ? static_cast<wl_surface*>(native->nativeResourceForWindow("surface", handle)) : nullptr;
}

std::string& HandedToken()
{
    static std::string token;
    return token;
}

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

void RequestActivation(QWidget* window)
{
    const Activation* activation = CompositorActivation();
    wl_surface* surface = activation ? SurfaceOf(window) : nullptr;
    if (surface) {
        std::string token = std::exchange(HandedToken(), {});
        if (token.empty())
            token = GrantedToken(*activation, surface);
        xdg_activation_v1_activate(activation->Global, token.c_str(), surface);
        wl_display_flush(activation->Display);
    } else {
        window->activateWindow();
    }
    // A window just mapped is usually given the keyboard at once; one the
    // compositor leaves inactive asks for the user's attention instead.
    QTimer::singleShot(AttentionDelayMs, window, [window] {
        if (window->isVisible() && !window->isActiveWindow())
            QApplication::alert(window);
    });
}

std::string ActivationTokenForRunningCopy()
{
    if (const char* own = std::getenv("XDG_ACTIVATION_TOKEN"); own && *own)
        return own;
    const Activation* activation = CompositorActivation();
    return activation ? GrantedToken(*activation, nullptr) : std::string();
}

void HandActivationToken(std::string token) { HandedToken() = std::move(token); }

}  // namespace vcl
