/*
 * Folds a list of crops, quarter turns and flips into one crop of the original plus three flags: a
 * transpose and two mirrors. apply() turns each crop back into original pixels through
 * sourceRect(), while turns and flips only change flags. orient() later carries out the flags on
 * real pixels, so sourceRect() and orient() must agree that the transpose comes before the
 * mirrors.
 */
#include "core/ImageEditor/ImageEditPlan.h"

#include <QTransform>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vanto {

namespace {

// Clipping before converting keeps huge or infinite edges out of int.
bool clippedEdges(double low, double high, double limit, int &from, int &to)
{
    if (!std::isfinite(low) || !std::isfinite(high))
        return false;
    // With low 1.2, high 5.7 and limit 5 the edges become 1 and 5: outward rounding gives 6, then
    // the limit cuts it.
    const double start = std::max(std::floor(low), 0.0);
    const double end = std::min(std::ceil(high), limit);
    // Written as a negated comparison so that an edge range wholly outside the image, or one of no
    // length, is refused.
    if (!(end > start))
        return false;
    from = int(start);
    to = int(end);
    return to > from;
}

} // namespace

QRect imagePixelRect(const QRectF &r, const QSizeF &s)
{
    const QRectF n = r.normalized();
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (!clippedEdges(n.left(), n.right(), std::floor(s.width()), x0, x1)
        || !clippedEdges(n.top(), n.bottom(), std::floor(s.height()), y0, y1))
        return {};
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

ImageEditPlan::ImageEditPlan(QSize originalSize)
    : m_crop(QPoint(0, 0), originalSize)
{
}

ImageEditPlan ImageEditPlan::replay(QSize originalSize, const std::vector<ImageEditOperation> &operations)
{
    ImageEditPlan plan(originalSize);
    for (const ImageEditOperation &operation : operations)
        plan.apply(operation);
    return plan;
}

QSize ImageEditPlan::size() const
{
    return m_transposed ? m_crop.size().transposed() : m_crop.size();
}

bool ImageEditPlan::apply(const ImageEditOperation &operation)
{
    using Kind = ImageEditOperation::Kind;
    switch (operation.kind) {
    case Kind::crop: {
        const QRect kept = imagePixelRect(operation.rect, QSizeF(size()));
        if (kept.isEmpty())
            return false;
        // The right side still reads the old crop and flags, since kept is in current-image
        // pixels; the flags then stay as they are.
        m_crop = sourceRect(kept);
        return true;
    }
    // A quarter turn is a transpose followed by a mirror; moving the transpose before the
    // mirrors already held swaps their axes.
    case Kind::rotateClockwise:
        // From the identity on a 4 by 3 image this gives transposed and mirrorX. Current pixel (0,
        // 0) then maps to (0, 2), the original's bottom-left.
        m_transposed = !m_transposed;
        std::swap(m_mirrorX, m_mirrorY);
        m_mirrorX = !m_mirrorX;
        return true;
    case Kind::rotateCounterclockwise:
        m_transposed = !m_transposed;
        std::swap(m_mirrorX, m_mirrorY);
        m_mirrorY = !m_mirrorY;
        return true;
    case Kind::flipHorizontal:
        m_mirrorX = !m_mirrorX;
        return true;
    case Kind::flipVertical:
        m_mirrorY = !m_mirrorY;
        return true;
    }
    return false;
}

QRect ImageEditPlan::sourceRect(const QRect &rect) const
{
    // Undoes orient() backwards: mirrors first, measured against the current size, then the
    // transpose, then the shift to the crop's corner.
    const QSize current = size();
    int x = rect.x();
    int y = rect.y();
    if (m_mirrorX)
        x = current.width() - (rect.x() + rect.width());
    if (m_mirrorY)
        y = current.height() - (rect.y() + rect.height());
    QRect unmirrored(x, y, rect.width(), rect.height());
    if (m_transposed)
        unmirrored = QRect(unmirrored.y(), unmirrored.x(), unmirrored.height(), unmirrored.width());
    return unmirrored.translated(m_crop.topLeft());
}

QPoint ImageEditPlan::sourcePoint(const QPoint &pixel) const
{
    // A one-pixel rectangle makes the mirror land on a pixel: in width 4, x 0 becomes 3, not 4.
    return sourceRect(QRect(pixel, QSize(1, 1))).topLeft();
}

QImage ImageEditPlan::orient(const QImage &source) const
{
    if (!m_transposed)
        return isIdentity() ? source : source.mirrored(m_mirrorX, m_mirrorY);
    // Transpose is a clockwise turn then a horizontal mirror; fold that mirror into ours.
    const bool mirrorX = !m_mirrorX;
    const bool mirrorY = m_mirrorY;
    // Both mirrors equal a half turn, which added to the quarter turn makes 270 degrees.
    if (mirrorX && mirrorY)
        return source.transformed(QTransform().rotate(270));
    const QImage turned = source.transformed(QTransform().rotate(90));
    return (mirrorX || mirrorY) ? turned.mirrored(mirrorX, mirrorY) : turned;
}

} // namespace vanto
