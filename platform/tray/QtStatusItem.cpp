#include "platform/tray/QtStatusItem.h"

#include "platform/x11/X11Connection.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QIconEngine>
#include <QMenu>
#include <QPainter>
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

namespace {

// The icon over one image, drawn and scaled afresh whenever asked. An icon made from a pixmap
// keeps a copy of every size it drew in Qt's process-wide pixmap cache, under that pixmap's key:
// each new picture (every flash, every ring frame) then stays there until the cache is full.
class ImageIconEngine final : public QIconEngine {
public:
    explicit ImageIconEngine(QImage image)
        : m_image(std::move(image))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(QRectF(rect), m_image);
        painter->restore();
    }
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const QSize points = (QSizeF(m_image.size()) / m_image.devicePixelRatio()).toSize();
        return points.width() <= size.width() && points.height() <= size.height()
            ? points
            : points.scaled(size, Qt::KeepAspectRatio);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode, QIcon::State, qreal) override
    {
        // `size` is in pixels here; the caller sets the pixmap's ratio.
        if (m_image.isNull() || size.isEmpty())
            return {};
        const QSize pixels = m_image.size().scaled(size, Qt::KeepAspectRatio);
        return QPixmap::fromImage(pixels == m_image.size()
                                      ? m_image
                                      : m_image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {m_image.size()}; }
    QIconEngine *clone() const override { return new ImageIconEngine(m_image); }
    QString key() const override { return QStringLiteral("vanto.image"); }
    bool isNull() override { return m_image.isNull(); }

private:
    QImage m_image;
};

} // namespace

void QtStatusItem::setIcon(const QImage &image)
{
    m_trayIcon.setIcon(image.isNull() ? QIcon() : QIcon(new ImageIconEngine(image)));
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
