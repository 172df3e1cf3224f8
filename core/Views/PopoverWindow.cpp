/*
 * Paints a popup as one opaque rectangle with a thin border, resolving both colours on each paint.
 */
#include "core/Views/PopoverWindow.h"

#include <QPainter>

namespace vanto {

PopoverWindow::PopoverWindow(QWidget *parent, const DynamicColor &fill, const DynamicColor &border)
    : QWidget(parent, Qt::Popup)
    , m_fill(fill)
    , m_border(border)
{
    // Qt then clears nothing beforehand, so paintEvent must cover the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QColor PopoverWindow::fillColor() const
{
    QColor fill = m_fill.resolved(this);
    fill.setAlpha(255);
    return fill;
}

QColor PopoverWindow::borderColor() const
{
    return m_border.resolved(this);
}

void PopoverWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), fillColor());
    painter.setPen(QPen(borderColor(), 1));
    painter.setBrush(Qt::NoBrush);
    // Half a pixel in, the one-wide pen stays inside the window.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace vanto
