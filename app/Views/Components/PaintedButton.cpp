/*
 * Runs a callback at each paint to draw the button, and keeps a hover flag that enter and leave
 * events set before asking for a repaint.
 */
#include "app/Views/Components/PaintedButton.h"

#include <QPainter>

namespace vanto {

PaintedButton::PaintedButton(Painter painter, QWidget *parent)
    : QAbstractButton(parent)
    , m_painter(std::move(painter))
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
}

void PaintedButton::setSizeHint(const QSize &size)
{
    if (m_sizeHint == size)
        return;
    m_sizeHint = size;
    // Layouts cache the hint, so they must be told of a change; an equal size returns earlier and
    // spares the pass.
    updateGeometry();
}

void PaintedButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_painter)
        m_painter(painter, *this);
}

void PaintedButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PaintedButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace vanto
