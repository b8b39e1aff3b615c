// The shell's notification area on Qt: one QSystemTrayIcon per icon.
//
// Qt picks StatusNotifierItem or XEmbed once, at its first tray object, so
// the first object is made only when the first icon is added: a tray host
// that starts after the program is still found. Qt's activations become
// the Windows shell's mouse messages, in its order. Over
// StatusNotifierItem a double-click is never reported; the menu is the
// program's own, so "About" stays reachable everywhere.
#pragma once

#include "platform/Backend.h"
#include "platform/qt/QtEvents.h"

#include <QSystemTrayIcon>

#include <map>
#include <memory>

namespace vcl {

class QtNotificationArea final : public NotificationArea {
public:
    explicit QtNotificationArea(QtEventSource& events) : FEvents(events) {}
    ~QtNotificationArea() override;

    bool Notify(TrayCommand command, const TrayIconData& icon) override;
    bool HostPresent() override;

private:
    void Show(QSystemTrayIcon& tray, const TrayIconData& icon);

    QtEventSource& FEvents;
    std::map<std::pair<HWND, UINT>, std::unique_ptr<QSystemTrayIcon>> FIcons;
};

}  // namespace vcl
