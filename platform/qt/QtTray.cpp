#include "platform/qt/QtTray.h"

#include "platform/qt/QtIcon.h"
#include "platform/qt/QtPeers.h"
#include "platform/qt/QtText.h"
#include "platform/qt/QtX11.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QSystemTrayIcon>
#include <QTimer>

#include <initializer_list>
#include <set>
#include <string>

namespace vcl {
namespace {

constexpr int BusTimeoutMs = 1000;
constexpr int ReshowDelayMs = 1000;
const QString WatcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString WatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString HostNamePrefix = QStringLiteral("org.kde.StatusNotifierHost-");

QDBusMessage HostRegisteredQuestion()
{
    QDBusMessage question = QDBusMessage::createMethodCall(WatcherName, WatcherPath,
                                                           QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("Get"));
    question << WatcherName << QStringLiteral("IsStatusNotifierHostRegistered");
    return question;
}

// An error reply, as when no watcher runs or the time is up, counts as no host. The property comes
// wrapped in a D-Bus variant, so it is unwrapped before it is read as a boolean.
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

// The StatusNotifierItem host, heard of through the bus's signals alone.
class StatusNotifierHostWatch {
public:
    explicit StatusNotifierHostWatch(std::function<void(bool)> changed) : FChanged(std::move(changed))
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        // The watcher's and the hosts' names are all under org.kde.
        FNames.setConnection(bus);
        FNames.addWatchedService(QStringLiteral("org.kde*"));
        QObject::connect(&FNames, &QDBusServiceWatcher::serviceOwnerChanged,
                         [this](const QString& name, const QString&, const QString& owner) {
                             NameChanged(name, !owner.isEmpty());
                         });
        // The watcher's signals only say that something changed: its answer
        // is asked for then. The timer is the receiver the bus calls.
        FAsk.setSingleShot(true);
        FAsk.setInterval(0);
        QObject::connect(&FAsk, &QTimer::timeout, [this] { AskWatcher(); });
        for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
            bus.connect(WatcherName, WatcherPath, WatcherName, QString::fromLatin1(signal), &FAsk, SLOT(start()));
        const QDBusReply<QStringList> names = bus.interface()->registeredServiceNames();
        for (const QString& name : names.value())
            if (name.startsWith(HostNamePrefix))
                FHostNames.insert(name);
        FHostNamed = !FHostNames.empty();
        FWatcherSays = StatusNotifierHostPresent();
    }

    bool Present() const { return FWatcherSays && (!FHostNamed || !FHostNames.empty()); }

private:
    void NameChanged(const QString& name, bool owned)
    {
        if (name == WatcherName) {
            FWatcherSays = false;
            if (owned)
                FAsk.start();
        } else if (name.startsWith(HostNamePrefix)) {
            if (owned) {
                FHostNames.insert(name);
                FHostNamed = true;
            } else {
                FHostNames.erase(name);
            }
        } else {
            return;
        }
        Tell();
    }

    void AskWatcher()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // The watch owns the call, so an answer never outlives it.
        auto* pending =
            new QDBusPendingCallWatcher(bus.asyncCall(HostRegisteredQuestion(), BusTimeoutMs), &FNames);
        QObject::connect(pending, &QDBusPendingCallWatcher::finished, pending,
                         [this](QDBusPendingCallWatcher* call) {
                             call->deleteLater();
                             FWatcherSays = HostRegistered(call->reply());
                             Tell();
                         });
    }

    void Tell() { FChanged(Present()); }

    std::function<void(bool)> FChanged;
    QDBusServiceWatcher FNames;
    QTimer FAsk;
    std::set<QString> FHostNames;
    bool FHostNamed = false;  // a host has been seen by its name
    bool FWatcherSays = false;
};

QtNotificationArea::QtNotificationArea(QtEventSource& events, std::function<void()> onHostChanged)
    : FEvents(events), FOnHostChanged(std::move(onHostChanged))
{
    // A moment after a host came: a watcher that has just come may still be
    // taking the registration Qt sends it of its own accord, and a panel
    // told of an item, of its end and of a new one in one burst may go on
    // drawing the first.
    FReshow.setSingleShot(true);
    FReshow.setInterval(ReshowDelayMs);
    QObject::connect(&FReshow, &QTimer::timeout, [this] {
        for (auto& [key, tray] : FIcons) {
            tray->hide();
            tray->show();
        }
    });
}

// Members go in reverse order of declaration: the icons, then the menus handed to them, then the
// timer with any call still pending.
QtNotificationArea::~QtNotificationArea() = default;

bool QtNotificationArea::HostPresent()
{
    if (!FIcons.empty())
        return FHostPresent;
    switch (FKind) {
    case HostKind::Undecided: return StatusNotifierHostPresent() || XEmbedHostPresent();
    case HostKind::XEmbed: return FXEmbedWatch->Present();
    case HostKind::StatusNotifier: return FStatusNotifierWatch->Present();
    }
    return false;
}

void QtNotificationArea::WatchHost()
{
    auto seen = [this](bool present) { HostSeen(present); };
    if (FKind == HostKind::XEmbed && !FXEmbedWatch)
        FXEmbedWatch = std::make_unique<XEmbedHostWatch>(seen);
    else if (FKind == HostKind::StatusNotifier && !FStatusNotifierWatch)
        FStatusNotifierWatch = std::make_unique<StatusNotifierHostWatch>(seen);
}

void QtNotificationArea::HostSeen(bool present)
{
    if (present == FHostPresent || FIcons.empty())
        return;
    FHostPresent = present;
    if (present)
        FReshow.start();
    else
        FReshow.stop();
    FOnHostChanged();
}

void QtNotificationArea::SetMenu(HWND window, UINT id, const std::vector<MenuItemData>& items)
{
    const Key key(window, id);
    auto it = FMenus.find(key);
    if (items.empty()) {
        if (it == FMenus.end())
            return;
        // The icon does not own its menu, so it lets go of it before the erase destroys it.
        if (auto icon = FIcons.find(key); icon != FIcons.end())
            icon->second->setContextMenu(nullptr);
        FMenus.erase(it);
        return;
    }
    if (it == FMenus.end()) {
        auto menu = std::make_unique<QMenu>();
        menu->setObjectName(QStringLiteral("TrayMenu"));
        QMenu* exported = menu.get();
        // The connection is made once for each menu, which later calls only refill. The index is
        // looked up at the time of the choice, so it follows the current items: the third action
        // reports 2.
        QObject::connect(exported, &QMenu::triggered, exported, [this, key, exported](QAction* action) {
            FEvents.Report(key.first, CN_TRAYMENUCHOICE, key.second, exported->actions().indexOf(action));
        });
        it = FMenus.emplace(key, std::move(menu)).first;
    }
    SetMenuItems(*it->second, items);
    HandMenu(key);
}

// Does nothing until both the icon and the menu exist, so either side may call it first. A menu
// the icon already has is not set again.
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
        WatchHost();
        if (FIcons.empty())
            FHostPresent = HostPresent();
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
        return true;
    }
    return false;
}

}  // namespace vcl
