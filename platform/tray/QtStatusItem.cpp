#include "platform/tray/QtStatusItem.h"

#include "platform/x11/X11Connection.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QWidget>

#include <xcb/xcb.h>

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
    const QRect reported = m_trayIcon.geometry();
    // In an X11 tray the icon's window is reparented into the tray, and Qt reports its place
    // relative to the tray's embedding window. Ask the server where it really is.
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return reported;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (!widget->inherits("QSystemTrayIconSys") || !widget->testAttribute(Qt::WA_WState_Created))
            continue;
        xcb_connection_t *connection = x11->connection();
        const xcb_window_t root = X11Connection::rootWindow(connection);
        if (root == XCB_NONE)
            break;
        X11Reply<xcb_translate_coordinates_reply_t> reply(xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, xcb_window_t(widget->winId()), root, 0, 0), nullptr));
        if (!reply)
            break;
        const qreal ratio = widget->devicePixelRatioF();
        return QRect(QPoint(int(reply->dst_x / ratio), int(reply->dst_y / ratio)), widget->size());
    }
    return reported;
}

void QtStatusItem::popUpMenu(QMenu *menu)
{
    if (!menu)
        return;
    // The pointer is on the item right after the click; the menu moves itself on screen.
    const QRect item = geometry();
    const QPoint pointer = QCursor::pos();
    menu->popup(item.isValid() && !item.contains(pointer) ? item.bottomLeft() : pointer);
}

void QtStatusItem::handleActivated(QSystemTrayIcon::ActivationReason reason)
{
    StatusItemClick click;
    // The modifiers of the click itself, which the tray icon's window has just received.
    click.controlHeld = QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
    switch (reason) {
    case QSystemTrayIcon::Trigger:
    case QSystemTrayIcon::DoubleClick: // the second press of a quick pair: one more click
        click.button = StatusItemClick::Button::left;
        break;
    case QSystemTrayIcon::Context:
        click.button = StatusItemClick::Button::right;
        break;
    default:
        click.button = StatusItemClick::Button::other;
        break;
    }
    emit clicked(click);
}

} // namespace vanto
