/*
 * Rounds the window's corners in one of two ways: setShaped(true) puts a mask on the window
 * itself, and otherwise paintEvent() erases what lies outside the rounded card. As an event filter
 * on the window, the widget runs fit() again at each resize and raises itself when another child
 * widget is added. The shaped flag links the two ways: while it is set, fit() renews the window's
 * mask and painting does nothing.
 */
#include "core/AppKit/RoundedWindowCorners.h"

#include <QChildEvent>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vanto {

RoundedWindowCorners::RoundedWindowCorners(QWidget &window, double radius)
    : QWidget(&window)
    , m_window(window)
    , m_radius(radius)
{
    setObjectName(QStringLiteral("roundedWindowCorners"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    window.installEventFilter(this);
    fit();
    show();
}

QRegion RoundedWindowCorners::roundedRegion(const QRect &rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect), radius, radius);
    // The polygon has whole-number points, so the region's edge is stepped, not smoothed.
    return QRegion(path.toFillPolygon().toPolygon());
}

void RoundedWindowCorners::setShaped(bool shaped)
{
    m_shaped = shaped;
    if (shaped)
        m_window.setMask(roundedRegion(m_window.rect(), m_radius));
    else if (!m_window.mask().isEmpty())
        m_window.clearMask();
    update();
}

void RoundedWindowCorners::fit()
{
    const QRect all = m_window.rect();
    // The widget spans the whole window from its origin, so window coordinates serve unchanged for
    // the mask below and in paintEvent().
    setGeometry(all);
    // Only the corner squares: updates elsewhere in the window never come here.
    const int side = int(std::ceil(m_radius)) + 1;
    QRegion corners;
    corners += QRect(all.left(), all.top(), side, side);
    // QRect::right() is left + width - 1, hence the + 1: in a window 100 wide with radius 10, side
    // is 11 and the square covers columns 89 to 99.
    corners += QRect(all.right() - side + 1, all.top(), side, side);
    corners += QRect(all.left(), all.bottom() - side + 1, side, side);
    corners += QRect(all.right() - side + 1, all.bottom() - side + 1, side, side);
    setMask(corners);
    if (m_shaped)
        m_window.setMask(roundedRegion(all, m_radius));
}

bool RoundedWindowCorners::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_window) {
        if (event->type() == QEvent::Resize) {
            fit();
        } else if (event->type() == QEvent::ChildAdded) {
            // A child added later would paint over the corners.
            QObject *child = static_cast<QChildEvent *>(event)->child();
            if (child != this && child->isWidgetType())
                raise();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RoundedWindowCorners::paintEvent(QPaintEvent *)
{
    // A clear pixel in a window without an alpha channel, or that nothing composites, is black.
    if (m_shaped || !m_window.testAttribute(Qt::WA_TranslucentBackground))
        return;
    // What lies between the window's edge and the rounded card.
    QPainterPath beyond;
    // With odd-even filling, the area inside both shapes counts twice and stays unfilled, which
    // leaves just the four corner pieces.
    beyond.setFillRule(Qt::OddEvenFill);
    beyond.addRect(QRectF(rect()));
    beyond.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Clear mode sets the covered pixels to transparent, so the black given to fillPath() is never
    // seen.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillPath(beyond, Qt::black);
}

} // namespace vanto
