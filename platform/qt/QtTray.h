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
#pragma once

#include "platform/Backend.h"
#include "platform/qt/QtEvents.h"

#include <QMenu>
#include <QSystemTrayIcon>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vcl {

class QtNotificationArea final : public NotificationArea {
public:
    explicit QtNotificationArea(QtEventSource& events) : FEvents(events) {}
    ~QtNotificationArea() override;

    bool Notify(TrayCommand command, const TrayIconData& icon) override;
    bool HostPresent() override;
    void SetMenu(HWND window, UINT id, const std::vector<MenuItemData>& items) override;

private:
    using Key = std::pair<HWND, UINT>;
    void Show(QSystemTrayIcon& tray, const TrayIconData& icon);
    // Whether Qt's tray icons are StatusNotifierItems; see the .cpp.
    bool StatusNotifierItems();
    // Hands the icon its exported menu, where the host draws it.
    void HandMenu(const Key& key);

    QtEventSource& FEvents;
    // The menus outlive the icons they are handed to.
    std::map<Key, std::unique_ptr<QMenu>> FMenus;
    std::map<Key, std::unique_ptr<QSystemTrayIcon>> FIcons;
    std::optional<bool> FStatusNotifierItems;
};

}  // namespace vcl
