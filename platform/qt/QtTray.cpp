#include "platform/qt/QtTray.h"

#include "platform/qt/QtIcon.h"
#include "platform/qt/QtText.h"

#include <QSystemTrayIcon>

#include <initializer_list>

namespace vcl {

QtNotificationArea::~QtNotificationArea() = default;

bool QtNotificationArea::HostPresent() { return QSystemTrayIcon::isSystemTrayAvailable(); }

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
        Show(*tray, icon);
        FIcons.emplace(key, std::move(tray));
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
