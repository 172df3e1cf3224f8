/*
 * Draws an image as large as fits, with its proportions kept, centred over a checkerboard that
 * shows through transparent parts.
 */
#include "core/Preview/PreviewImageView.h"

#include "core/Preview/CheckerboardCells.h"
#include "core/Views/DynamicColor.h"

#include <QPainter>

namespace vanto {

namespace {

// The primary label colour: dark in a bright window, bright in a dark one.
const DynamicColor &primary()
{
    static const DynamicColor color(Qt::white, Qt::black);
    return color;
}

} // namespace

PreviewImageView::PreviewImageView(const QImage &image, QWidget *parent)
    : QWidget(parent)
    , m_image(image)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PreviewImageView::setImage(const QImage &image)
{
    m_image = image;
    update();
}

// Works in the view's logical pixels, inside the padding. In a remaining area of 200x100, a
// 400x400 image becomes 100x100 with 50 free on either side; a 10x10 image is enlarged to the same
// size. Without an image or any room the rectangle is empty, and paintEvent() then draws only the
// checkerboard.
QRectF PreviewImageView::imageRect(const QSizeF &viewSize) const
{
    const QRectF area = QRectF(QPointF(0, 0), viewSize).adjusted(padding, padding, -padding, -padding);
    if (m_image.isNull() || area.width() <= 0 || area.height() <= 0)
        return {};
    const QSizeF fitted = QSizeF(m_image.size()).scaled(area.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), fitted);
    target.moveCenter(area.center());
    return target;
}

void PreviewImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    CheckerboardCells::paint(painter, QSizeF(size()), primary().resolved(this));
    const QRectF target = imageRect(QSizeF(size()));
    if (!target.isEmpty()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_image);
    }
}

} // namespace vanto
