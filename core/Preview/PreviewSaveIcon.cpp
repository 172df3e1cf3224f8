/*
 * Strokes a diskette for the widget and for a QIcon through the same paint method. Both callers
 * pass a frame of 18 points; the shutter and the label are placed from its centre by fixed
 * lengths, so a larger frame would not enlarge them. The widget reads its colour from the palette
 * at each repaint, while an icon keeps the colour it was made with.
 */
#include "core/Preview/PreviewSaveIcon.h"

#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace vanto {

PreviewSaveIcon::PreviewSaveIcon(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(int(side), int(side));
    // The control that holds it carries the label.
    setAccessibleName(QString());
}

QSize PreviewSaveIcon::sizeHint() const
{
    return QSize(int(side), int(side));
}

QPainterPath PreviewSaveIcon::outline(const QRectF &frame)
{
    // The inset leaves room for half the stroke, 0.725, inside the frame.
    const double l = frame.left() + 1.2;
    const double t = frame.top() + 1.2;
    const double r = frame.right() - 1.2;
    const double b = frame.bottom() - 1.2;
    QPainterPath path;
    path.moveTo(l + 1.2, t);
    // In a frame from 0 to 18 the cut runs from (11.6, 1.2) to (16.8, 6.4); the other three
    // corners are rounded.
    path.lineTo(r - 5.2, t);
    path.lineTo(r, t + 5.2);
    path.lineTo(r, b - 1.2);
    path.quadTo(QPointF(r, b), QPointF(r - 1.2, b));
    path.lineTo(l + 1.2, b);
    path.quadTo(QPointF(l, b), QPointF(l, b - 1.2));
    path.lineTo(l, t + 1.2);
    path.quadTo(QPointF(l, t), QPointF(l + 1.2, t));
    path.closeSubpath();
    return path;
}

void PreviewSaveIcon::paint(QPainter &painter, const QRectF &frame, const QColor &color)
{
    QPen pen(color, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QPointF centre = frame.center();
    painter.drawPath(outline(frame));
    QRectF shutter(0, 0, 6.5, 4);
    shutter.moveCenter(centre + QPointF(0.5, -4.8));
    painter.drawRect(shutter);
    QRectF label(0, 0, 9, 4.2);
    label.moveCenter(centre + QPointF(0, 5));
    painter.drawRoundedRect(label, 0.7, 0.7);
    painter.restore();
}

QIcon PreviewSaveIcon::icon(const QColor &color, double devicePixelRatio)
{
    // Rounded up so that the drawing is not cropped: a ratio of 1.25 gives 22.5, hence 23 pixels.
    const int pixels = int(std::ceil(side * devicePixelRatio));
    QPixmap pixmap(pixels, pixels);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(painter, QRectF(0, 0, side, side), color);
    // The painter must let go of the pixmap before the icon takes it.
    painter.end();
    return QIcon(pixmap);
}

void PreviewSaveIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF frame(QPointF((width() - side) / 2, (height() - side) / 2), QSizeF(side, side));
    paint(painter, frame, palette().color(foregroundRole()));
}

} // namespace vanto
