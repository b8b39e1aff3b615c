#include "platform/qt/QtTray.h"

#include "platform/qt/QtIcon.h"
#include "platform/qt/QtPeers.h"
#include "platform/qt/QtText.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSystemTrayIcon>

#include <initializer_list>

namespace vcl {

QtNotificationArea::~QtNotificationArea() = default;

bool QtNotificationArea::HostPresent()
{
    StatusNotifierItems();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

// Qt takes StatusNotifierItem for its tray icons, for the rest of the run,
// when a host is registered with the StatusNotifierWatcher at its first
// tray call (isSystemTrayAvailable or the first icon); the watcher is
// asked here just before that call, and the answer kept likewise.
bool QtNotificationArea::StatusNotifierItems()
{
    if (!FStatusNotifierItems) {
        QDBusMessage ask = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        ask << QStringLiteral("org.kde.StatusNotifierWatcher") << QStringLiteral("IsStatusNotifierHostRegistered");
        const QDBusMessage reply = QDBusConnection::sessionBus().call(ask);
        FStatusNotifierItems = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                               reply.arguments().front().value<QDBusVariant>().variant().toBool();
    }
    return *FStatusNotifierItems;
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
    if (icon != FIcons.end() && menu != FMenus.end() && StatusNotifierItems() &&
        icon->second->contextMenu() != menu->second.get())
        icon->second->setContextMenu(menu->second.get());
}

void QtNotificationArea::Show(QSystemTrayIcon& tray, const TrayIconData& icon)
{
    tray.setIcon(IconFromFile(icon.IconFile));
    tray.setToolTip(Decode(icon.Tip));
    tray.show();
}

bool QtNotificationArea::Notify(TrayCommand command, const TrayIconData& icon)
{
    const auto key = std::make_pair(icon.Window, icon.Id);
    auto it = FIcons.find(key);
    switch (command) {
    case TrayCommand::Add: {
        if (it != FIcons.end())
            return false;
        StatusNotifierItems();
        auto tray = std::make_unique<QSystemTrayIcon>();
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
        return true;
    }
    return false;
}

}  // namespace vcl
