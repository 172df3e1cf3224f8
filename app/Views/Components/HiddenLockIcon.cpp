/*
 * Draws a padlock whose parts are all computed from one size on a 24-unit grid. The static
 * functions give the body, shackle and keyhole, and paint() strokes and fills them into any
 * painter. The widget itself only centres a square box and passes it on.
 */
#include "app/Views/Components/HiddenLockIcon.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace vanto {

HiddenLockIcon::HiddenLockIcon(bool isHidden, double size, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_isHidden(isHidden)
    , m_size(size)
    , m_color(color)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Rounded up so a fractional size isn't cut off: 16.5 gives 17, and a size of zero still gives
    // 1.
    const int side = std::max(1, int(std::ceil(size)));
    setFixedSize(side, side);
}

double HiddenLockIcon::lineWidth(double size)
{
    // The floor keeps small icons legible: size 24 gives 1.75, but size 12 would give 0.875 and
    // gets 1.1.
    return std::max(1.75 * size / 24, 1.1);
}

double HiddenLockIcon::keyholeRadius(double size)
{
    return std::max(1.1 * size / 24, 0.9);
}

QRectF HiddenLockIcon::bodyRect(double size)
{
    const double u = size / 24;
    return QRectF(5 * u, 10 * u, 14 * u, 12 * u);
}

double HiddenLockIcon::bodyCornerRadius(double size)
{
    return 2.3 * size / 24;
}

QPointF HiddenLockIcon::keyholeCentre(double size)
{
    const double u = size / 24;
    return QPointF(12 * u, 16 * u);
}

QPainterPath HiddenLockIcon::shacklePath(double size, bool isHidden)
{
    const double u = size / 24;
    QPainterPath path(QPointF(8 * u, 10 * u));
    // The leg ends at (8, 7), the leftmost point of the circle below, so the arc starts there
    // without an extra joining line.
    path.lineTo(8 * u, 7 * u);
    // Qt's angles turn counter-clockwise on screen: running from the left end over the top to the
    // right is a negative sweep. The open shackle stops 35 degrees short of the right-hand side.
    const QRectF circle(8 * u, 3 * u, 8 * u, 8 * u);
    path.arcTo(circle, 180, isHidden ? -180 : -145);
    if (isHidden)
        path.lineTo(16 * u, 10 * u);
    return path;
}

void HiddenLockIcon::paint(QPainter &painter, const QRectF &box, bool isHidden, const QColor &color)
{
    const double size = box.width();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    QPen pen(color, lineWidth(size), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const double radius = bodyCornerRadius(size);
    painter.drawRoundedRect(bodyRect(size), radius, radius);
    painter.drawPath(shacklePath(size, isHidden));
    // Without a pen the dot keeps its exact radius; a stroke would widen it.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const double r = keyholeRadius(size);
    painter.drawEllipse(keyholeCentre(size), r, r);
    painter.restore();
}

QSize HiddenLockIcon::sizeHint() const
{
    return size();
}

void HiddenLockIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Size 16.5 in a 17-wide widget leaves a margin of 0.25 on each side.
    const QRectF box((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size);
    paint(painter, box, m_isHidden, m_color);
}

} // namespace vanto
