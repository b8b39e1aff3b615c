// The pop-up menu peer: a QMenu shown at a screen point.
#include "platform/qt/QtPeers.h"

#include <QMenu>

namespace vcl {

QtPopupMenuPeer::QtPopupMenuPeer(HWND handle, QtEventSource& events) : FMenu(new QMenu)
{
    FMenu->setObjectName(QStringLiteral("PopupMenu"));
    // Qt hides a menu before it triggers the chosen action: the close is
    // reported once both have happened, with the choice.
    QObject::connect(FMenu, &QMenu::triggered, FMenu,
                     [this](QAction* action) { FChosen = FMenu->actions().indexOf(action); });
    QObject::connect(FMenu, &QMenu::aboutToHide, FMenu, [this, handle, &events] {
        QMetaObject::invokeMethod(
            FMenu, [this, handle, &events] { events.Report(handle, CN_MENUCLOSED, static_cast<WPARAM>(FChosen + 1)); },
            Qt::QueuedConnection);
    });
}

QtPopupMenuPeer::~QtPopupMenuPeer() { delete FMenu.data(); }

void QtPopupMenuPeer::Popup(TPoint at, const std::vector<MenuItemData>& items)
{
    SetMenuItems(*FMenu, items);
    // Never elided: Qt's Fusion style sizes an item for a check column of
    // fixed width, but draws one that grows with the item's height, and a
    // large desktop font then cuts every text ("Act…(A)"). A line's height
    // more is room for that column at any font.
    FMenu->setMinimumWidth(0);
    FMenu->setMinimumWidth(FMenu->sizeHint().width() + FMenu->fontMetrics().height());
    FMenu->popup(QPoint(at.X, at.Y));
}

void SetMenuItems(QMenu& menu, const std::vector<MenuItemData>& items)
{
    QList<QAction*> actions = menu.actions();
    for (qsizetype i = static_cast<qsizetype>(items.size()); i < actions.size(); ++i)
        delete actions[i];
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto at = static_cast<qsizetype>(i);
        QAction* action = at < actions.size() ? actions[at] : menu.addAction(QString());
        action->setText(MnemonicText(items[i].Caption));
        action->setEnabled(items[i].Enabled);
    }
}

}  // namespace vcl
