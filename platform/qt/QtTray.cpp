#include "platform/qt/QtTray.h"

#include "platform/qt/QtIcon.h"
#include "platform/qt/QtPeers.h"
#include "platform/qt/QtText.h"
#include "platform/qt/QtX11.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QSystemTrayIcon>

#include <initializer_list>
#include <string>

namespace vcl {
namespace {

// How often a host is looked for while icons are added.
constexpr int WatchIntervalMs = 1000;
constexpr int BusTimeoutMs = 1000;

QDBusMessage HostRegisteredQuestion()
{
    QDBusMessage question = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    question << QStringLiteral("org.kde.StatusNotifierWatcher") << QStringLiteral("IsStatusNotifierHostRegistered");
    return question;
}

bool HostRegistered(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().front().value<QDBusVariant>().variant().toBool();
}

// Whether a StatusNotifierWatcher has a host registered now.
bool StatusNotifierHostPresent()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && HostRegistered(bus.call(HostRegisteredQuestion(), QDBus::Block, BusTimeoutMs));
}

}  // namespace

QtNotificationArea::QtNotificationArea(QtEventSource& events, std::function<void()> onHostChanged)
    : FEvents(events), FOnHostChanged(std::move(onHostChanged))
{
    FWatch.setInterval(WatchIntervalMs);
    QObject::connect(&FWatch, &QTimer::timeout, [this] {
        LookForHost(false, [this](bool present) { HostSeen(present); });
    });
}

QtNotificationArea::~QtNotificationArea() = default;

bool QtNotificationArea::HostPresent()
{
    if (!FIcons.empty())
        return FHostPresent;
    bool present = false;
    LookForHost(true, [&](bool seen) { present = seen; });
    return present;
}

void QtNotificationArea::LookForHost(bool wait, const std::function<void(bool)>& answer)
{
    switch (FKind) {
    case HostKind::Undecided:
        answer(StatusNotifierHostPresent() || XEmbedHostPresent());
        return;
    case HostKind::XEmbed:
        answer(XEmbedHostPresent());
        return;
    case HostKind::StatusNotifier:
        break;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (wait || !bus.isConnected()) {
        answer(StatusNotifierHostPresent());
        return;
    }
    // The watch timer owns the call, so an answer never outlives the area.
    auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(HostRegisteredQuestion(), BusTimeoutMs), &FWatch);
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, pending, [answer](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        answer(HostRegistered(call->reply()));
    });
}

void QtNotificationArea::HostSeen(bool present)
{
    if (present == FHostPresent || FIcons.empty())
        return;
    FHostPresent = present;
    if (present)
        for (auto& [key, tray] : FIcons) {
            tray->hide();
            tray->show();
        }
    FOnHostChanged();
}

void QtNotificationArea::SetMenu(HWND window, UINT id, const std::vector<MenuItemData>& items)
{
    const Key key(window, id);
    auto it = FMenus.find(key);
    if (items.empty()) {
        if (it == FMenus.end())
            return;
        if (auto icon = FIcons.find(key); icon != FIcons.end())
            icon->second->setContextMenu(nullptr);
        FMenus.erase(it);
        return;
    }
    if (it == FMenus.end()) {
        auto menu = std::make_unique<QMenu>();
        menu->setObjectName(QStringLiteral("TrayMenu"));
        QMenu* exported = menu.get();
        QObject::connect(exported, &QMenu::triggered, exported, [this, key, exported](QAction* action) {
            FEvents.Report(key.first, CN_TRAYMENUCHOICE, key.second, exported->actions().indexOf(action));
        });
        it = FMenus.emplace(key, std::move(menu)).first;
    }
    SetMenuItems(*it->second, items);
    HandMenu(key);
}

void QtNotificationArea::HandMenu(const Key& key)
{
    const auto icon = FIcons.find(key);
    const auto menu = FMenus.find(key);
    if (icon != FIcons.end() && menu != FMenus.end() && FKind == HostKind::StatusNotifier &&
        icon->second->contextMenu() != menu->second.get())
        icon->second->setContextMenu(menu->second.get());
}

// The program's picture, named as the icon theme installs it where it is
// installed: a StatusNotifierItem host is then given the name too, and
// draws the theme's image of the size its panel wants (a 48-pixel panel
// from the 48-pixel image) rather than scaling the program's own.
void QtNotificationArea::Show(QSystemTrayIcon& tray, const TrayIconData& icon)
{
    const QIcon picture = IconFromFile(icon.IconFile);
    const QString name = QGuiApplication::desktopFileName();
    tray.setIcon(QIcon::hasThemeIcon(name) ? QIcon::fromTheme(name, picture) : picture);
    tray.setToolTip(Decode(icon.Tip));
    tray.show();
}

bool QtNotificationArea::Notify(TrayCommand command, const TrayIconData& icon)
{
    const Key key(icon.Window, icon.Id);
    auto it = FIcons.find(key);
    switch (command) {
    case TrayCommand::Add: {
        if (it != FIcons.end())
            return false;
        // Qt takes StatusNotifierItem when a watcher has a host registered
        // at its first tray object, and XEmbed otherwise.
        if (FKind == HostKind::Undecided)
            FKind = StatusNotifierHostPresent() ? HostKind::StatusNotifier : HostKind::XEmbed;
        if (FIcons.empty()) {
            LookForHost(true, [this](bool present) { FHostPresent = present; });
            FWatch.start();
        }
        // A child of the application, named, as the widgets are, so that
        // tools and tests find it; the area deletes it before the
        // application goes.
        auto tray = std::make_unique<QSystemTrayIcon>(qApp);
        tray->setObjectName(QStringLiteral("TrayIcon"));
        const UINT callback = icon.CallbackMessage;
        QObject::connect(tray.get(), &QSystemTrayIcon::activated, tray.get(),
                         [this, key, callback](QSystemTrayIcon::ActivationReason reason) {
                             auto report = [&](std::initializer_list<UINT> mouseMessages) {
                                 for (UINT mouse : mouseMessages)
                                     FEvents.Report(key.first, callback, key.second, static_cast<LPARAM>(mouse));
                             };
                             switch (reason) {
                             case QSystemTrayIcon::Trigger: report({WM_LBUTTONDOWN, WM_LBUTTONUP}); break;
                             case QSystemTrayIcon::DoubleClick: report({WM_LBUTTONDBLCLK, WM_LBUTTONUP}); break;
                             case QSystemTrayIcon::Context: report({WM_RBUTTONDOWN, WM_RBUTTONUP}); break;
                             case QSystemTrayIcon::MiddleClick: report({WM_MBUTTONDOWN, WM_MBUTTONUP}); break;
                             case QSystemTrayIcon::Unknown: break;
                             }
                         });
        FIcons.emplace(key, std::move(tray));
        HandMenu(key);
        Show(*FIcons.at(key), icon);
        return true;
    }
    case TrayCommand::Modify:
        if (it == FIcons.end())
            return false;
        Show(*it->second, icon);
        return true;
    case TrayCommand::Delete:
        if (it == FIcons.end())
            return false;
        it->second->hide();
        FIcons.erase(it);
        if (FIcons.empty())
            FWatch.stop();
        return true;
    }
    return false;
}

}  // namespace vcl
