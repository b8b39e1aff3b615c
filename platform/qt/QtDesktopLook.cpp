/*
 * Asks the settings portal over the session bus for the colour scheme and the interface font, and
 * judges the desktop's toolkit from the environment. Both portal questions go through
 * PortalSetting, which turns each failure into an invalid QVariant that its callers map to their
 * own "not known" answer. No answer is kept, so each question blocks for a new round trip.
 */
#include "platform/qt/QtDesktopLook.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QStringList>

#include <cstdlib>

namespace vcl {
namespace {

// Each question can hold the calling thread this long: two to a portal that hangs cost a second.
constexpr int PortalTimeoutMs = 500;

// A setting from the portal, or an invalid QVariant.
QVariant PortalSetting(const QString& space, const QString& key)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return {};
    QDBusMessage question = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    question << space << key;
    // A portal that is not running is not started for this.
    question.setAutoStartService(false);
    const QDBusMessage reply = bus.call(question, QDBus::Block, PortalTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Read answers a variant, which older portals wrap in one more.
    QVariant value = reply.arguments().front().value<QDBusVariant>().variant();
    if (value.canConvert<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

}  // namespace

ColorScheme DesktopColorScheme()
{
    const QVariant scheme = PortalSetting(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"));
    // An invalid answer counts as 0, and a value that is no number converts to 0, so both end as
    // Unknown.
    switch (scheme.isValid() ? scheme.toUInt() : 0) {
    case 1: return ColorScheme::Dark;
    case 2: return ColorScheme::Light;
    default: return ColorScheme::Unknown;
    }
}

std::optional<QFont> DesktopInterfaceFont()
{
    // Pango's form: the family, then styles, then the size in points.
    const QString name =
        PortalSetting(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("font-name")).toString();
    const qsizetype space = name.lastIndexOf(QLatin1Char(' '));
    bool sized = false;
    // "Cantarell 11" splits at index 9 into the family and 11 points. A failed question gives an
    // empty name, where the search returns -1 and sized stays false.
    const double points = space > 0 ? name.mid(space + 1).toDouble(&sized) : 0;
    if (!sized || points <= 0)
        return std::nullopt;
    QFont font(name.left(space));
    font.setPointSizeF(points);
    return font;
}

bool GtkBasedDesktop()
{
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    if (!desktop)
        return false;
    static const QStringList gtkBased = {QStringLiteral("GNOME"), QStringLiteral("X-CINNAMON"),
                                         QStringLiteral("UNITY"), QStringLiteral("MATE"),
                                         QStringLiteral("XFCE"),  QStringLiteral("LXDE")};
    // The variable may hold several names: "ubuntu:GNOME" matches by its second.
    for (const QString& name : QString::fromLocal8Bit(desktop).split(QLatin1Char(':')))
        if (gtkBased.contains(name, Qt::CaseInsensitive))
            return true;
    return false;
}

}  // namespace vcl
