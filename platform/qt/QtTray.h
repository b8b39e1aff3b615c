// The shell's notification area on Qt: one QSystemTrayIcon per icon.
//
// Qt picks StatusNotifierItem or XEmbed once, at its first tray object, so
// the first object is made only when the first icon is added: a tray host
// that starts after the program is still found. Qt's activations become
// the Windows shell's mouse messages, in its order. Over
// StatusNotifierItem a double-click is never reported.
//
// The menu handed for an icon is a QMenu that is never shown: over
// StatusNotifierItem Qt exports it as the item's DBusMenu, which panels
// draw themselves; a choice there is reported, the QAction's index. A
// panel that calls the item's ContextMenu gets a right click: the
// program's own menu. Over XEmbed the menu is not handed to Qt, which
// would pop it up on a right click besides the program's own.
//
// From the first icon on, the host of the kind Qt picked is watched by
// its events, never by asking again and again: the owner of the
// _NET_SYSTEM_TRAY_S<screen> selection for XEmbed (QtX11.h); for
// StatusNotifierItem the watcher's name on the session bus, its word on
// whether a host is registered (asked again only when it signals a host
// registered or unregistered), and the hosts' own names
// (org.kde.StatusNotifierHost-*): a watcher may go on answering that a
// host is registered while the panel that was it restarts, so once a host
// has shown itself by name, a host is there only while one such name is.
// When the host goes or comes, onHostChanged runs; when one comes, every
// icon is shown to it afresh a moment later (Qt registers an item with a
// watcher only when the icon is shown, or when a watcher comes).
#pragma once

#include "platform/Backend.h"
#include "platform/qt/QtEvents.h"

#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace vcl {

class XEmbedHostWatch;
class StatusNotifierHostWatch;

class QtNotificationArea final : public NotificationArea {
public:
    QtNotificationArea(QtEventSource& events, std::function<void()> onHostChanged);
    ~QtNotificationArea() override;

    bool Notify(TrayCommand command, const TrayIconData& icon) override;
    bool HostPresent() override;
    void SetMenu(HWND window, UINT id, const std::vector<MenuItemData>& items) override;

private:
    using Key = std::pair<HWND, UINT>;
    enum class HostKind { Undecided, StatusNotifier, XEmbed };
    void Show(QSystemTrayIcon& tray, const TrayIconData& icon);
    // Hands the icon its exported menu, where the host draws it.
    void HandMenu(const Key& key);
    // Starts watching the host of the kind in use, once.
    void WatchHost();
    void HostSeen(bool present);

    QtEventSource& FEvents;
    std::function<void()> FOnHostChanged;
    HostKind FKind = HostKind::Undecided;
    bool FHostPresent = false;
    std::unique_ptr<XEmbedHostWatch> FXEmbedWatch;
    std::unique_ptr<StatusNotifierHostWatch> FStatusNotifierWatch;
    QTimer FReshow;  // shows the icons to a host that came
    // The menus outlive the icons they are handed to.
    std::map<Key, std::unique_ptr<QMenu>> FMenus;
    std::map<Key, std::unique_ptr<QSystemTrayIcon>> FIcons;
};

}  // namespace vcl
