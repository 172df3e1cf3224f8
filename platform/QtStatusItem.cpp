/*
 * Puts a status item on Qt's system tray icon. Setters and queries forward to the icon, while its
 * activated signal is translated into one clicked signal that carries the button and the Control
 * state. No menu is attached to the icon here; popUpMenu() places one on request.
 */
#include "platform/QtStatusItem.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>

namespace vanto {

QtStatusItem::QtStatusItem(QObject *parent)
    : StatusItem(parent)
{
    connect(&m_trayIcon, &QSystemTrayIcon::activated, this, &QtStatusItem::handleActivated);
}

bool QtStatusItem::isAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void QtStatusItem::setIcon(const QIcon &icon)
{
    m_trayIcon.setIcon(icon);
}

void QtStatusItem::setToolTip(const QString &text)
{
    m_trayIcon.setToolTip(text);
}

void QtStatusItem::show()
{
    m_trayIcon.show();
}

QRect QtStatusItem::geometry() const
{
    return m_trayIcon.geometry();
}

void QtStatusItem::popUpMenu(QMenu *menu)
{
    if (!menu)
        return;
    // The pointer is on the item right after the click; the menu moves itself on screen.
    const QRect item = geometry();
    // The menu opens below the item only when the item's rectangle is known and the pointer is
    // elsewhere. An item at (100, 0) of 24 x 24 with the pointer at (300, 200) gives (100, 23),
    // since QRect's bottom is its last row.
    const QPoint pointer = QCursor::pos();
    menu->popup(item.isValid() && !item.contains(pointer) ? item.bottomLeft() : pointer);
}

void QtStatusItem::handleActivated(QSystemTrayIcon::ActivationReason reason)
{
    StatusItemClick click;
    // The activation signal carries no modifiers, so the keys held right now are queried.
    click.controlHeld = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
    switch (reason) {
    case QSystemTrayIcon::Trigger:
    case QSystemTrayIcon::DoubleClick: // the second press of a quick pair: one more click
        click.button = StatusItemClick::Button::left;
        break;
    case QSystemTrayIcon::Context:
        click.button = StatusItemClick::Button::right;
        break;
    default:
        // A middle click or an unknown reason is still reported, as `other`.
        click.button = StatusItemClick::Button::other;
        break;
    }
    emit clicked(click);
}

} // namespace vanto
