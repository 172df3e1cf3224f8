/*
 * Does the arithmetic for showing an image on a scrollable canvas, selecting pixels in it,
 * magnifying it and writing its zoom as text. fitPointScale() or a caller gives a scale in view
 * points per image pixel; layout() turns it into a canvas size and an image rectangle, and the
 * conversions between view and pixels need that same pair. Selections are kept in image pixels,
 * and the drag and tile functions share integral() for rounding and cutting. Nothing here holds
 * state: each result depends on the arguments and constants alone.
 */
#include "core/ImageEditor/ImageCanvasGeometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vanto {

namespace ImageCanvasGeometry {

// The tighter direction decides: if 500 by 400 points remain after the margin, a 1000 by 500 image
// gets min(0.5, 0.8) = 0.5. A viewport smaller than the margin counts as 1 point, so the scale
// stays positive.
double fitPointScale(const QSizeF &image, const QSizeF &viewport)
{
    const double horizontal = std::max(viewport.width() - margin, 1.0) / image.width();
    const double vertical = std::max(viewport.height() - margin, 1.0) / image.height();
    return std::max(std::min(horizontal, vertical), 0.00001);
}

Layout layout(const QSizeF &image, const QSizeF &viewport, double pointScale)
{
    Layout result;
    result.pointScale = pointScale;
    const QSizeF scaled = image * pointScale;
    // The canvas is never smaller than the viewport, so a small image sits centred in it; a large
    // one makes the canvas grow and keeps half the margin on each side.
    result.canvasSize = QSizeF(std::max(viewport.width(), scaled.width() + margin),
                               std::max(viewport.height(), scaled.height() + margin));
    result.imageRect = QRectF((result.canvasSize.width() - scaled.width()) / 2,
                              (result.canvasSize.height() - scaled.height()) / 2, scaled.width(), scaled.height());
    return result;
}

std::optional<QPointF> pointInImage(const QPointF &point, const QRectF &imageRect, double pointScale,
                                    const QSizeF &image, bool clamped)
{
    // Written as a negation so that a NaN scale is refused too.
    if (!(pointScale > 0))
        return std::nullopt;
    if (!clamped) {
        // The right and bottom edges are outside, as they would map to the pixel just past the
        // last one. Clamped points, by contrast, can equal the image's full width or height.
        const bool inside = point.x() >= imageRect.left() && point.x() < imageRect.right()
            && point.y() >= imageRect.top() && point.y() < imageRect.bottom();
        if (!inside)
            return std::nullopt;
    }
    // std::clamp would hand a NaN through, so it is turned into 0 first.
    const auto clamp = [](double value, double limit) { return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, limit); };
    return QPointF(clamp((point.x() - imageRect.left()) / pointScale, image.width()),
                   clamp((point.y() - imageRect.top()) / pointScale, image.height()));
}

QRectF viewRect(const QRectF &pixels, const QRectF &imageRect, double pointScale)
{
    return QRectF(imageRect.left() + pixels.x() * pointScale, imageRect.top() + pixels.y() * pointScale,
                  pixels.width() * pointScale, pixels.height() * pointScale);
}

// The result is not limited to the canvas: an anchor near the image's edge can give a negative
// origin.
QPointF originCentring(const QPointF &anchor, const QRectF &imageRect, double pointScale, const QSizeF &viewport)
{
    return QPointF(imageRect.left() + anchor.x() * pointScale - viewport.width() / 2,
                   imageRect.top() + anchor.y() * pointScale - viewport.height() / 2);
}

namespace {

// Rounded outwards to whole pixels, then cut to the image.
QRect integral(const QRectF &rect, const QSizeF &image)
{
    // A drag up or to the left gives a negative width or height; normalizing it first makes floor
    // and ceil work outwards. A span from 10.2 to 20.1 becomes 10 to 21.
    const QRectF r = rect.normalized();
    const double left = std::floor(r.left());
    const double top = std::floor(r.top());
    const double right = std::ceil(r.right());
    const double bottom = std::ceil(r.bottom());
    const QRectF bounds(0, 0, std::floor(image.width()), std::floor(image.height()));
    const QRectF cut = QRectF(left, top, right - left, bottom - top).intersected(bounds);
    if (cut.width() <= 0 || cut.height() <= 0)
        return {};
    return cut.toRect();
}

} // namespace

Tile tileFor(const QRectF &visible, const QRectF &imageRect, double pointScale, double backingScale,
             const QSizeF &image)
{
    const QRectF pixels((visible.left() - imageRect.left()) / pointScale, (visible.top() - imageRect.top()) / pointScale,
                        visible.width() / pointScale, visible.height() / pointScale);
    // The scale stops at 1, so a tile never asks for more detail than the image has: 0.25 at a
    // backing scale of 2 gives 0.5, while 1 at 2 gives 1. The tile's rectangle is empty when no
    // part of the image is visible.
    return Tile{integral(pixels, image), std::min(pointScale * backingScale, 1.0)};
}

std::optional<QRectF> integralSelection(const QRectF &rect, const QSizeF &image)
{
    const QRect pixels = integral(rect, image);
    if (pixels.isEmpty())
        return std::nullopt;
    return QRectF(pixels);
}

std::optional<QRectF> dragSelection(const QPointF &anchor, const QPointF &current, std::optional<double> ratio,
                                    const QSizeF &image)
{
    // A missing, zero, negative or NaN ratio means a free selection.
    if (!ratio || !(*ratio > 0))
        return integralSelection(QRectF(anchor, current), image);
    const double q = *ratio;
    const double dx = std::abs(current.x() - anchor.x());
    const double dy = std::abs(current.y() - anchor.y());
    // The longer side, measured against the ratio, leads and the other grows to match. With ratio
    // 2, a drag of 100 by 20 becomes 100 by 50, and one of 100 by 80 becomes 160 by 80. The floor
    // of 1 avoids dividing by zero in a level drag.
    QSizeF size = dx / std::max(dy, 1.0) > q ? QSizeF(dx, dx / q) : QSizeF(dy * q, dy);
    const bool right = current.x() >= anchor.x();
    const bool down = current.y() >= anchor.y();
    const double roomX = right ? image.width() - anchor.x() : anchor.x();
    const double roomY = down ? image.height() - anchor.y() : anchor.y();
    // One factor shrinks both sides, which keeps the ratio at the image's edge: 160 by 80 with 80
    // pixels of room across gives 0.5, so 80 by 40. The outward rounding at the end can still
    // shift the ratio slightly.
    const double f = std::min({roomX / std::max(size.width(), 1.0), roomY / std::max(size.height(), 1.0), 1.0});
    size *= f;
    const QPointF corner(anchor.x() + (right ? size.width() : -size.width()),
                         anchor.y() + (down ? size.height() : -size.height()));
    return integralSelection(QRectF(anchor, corner), image);
}

QRectF movedSelection(const QRectF &start, const QPointF &offset, const QSizeF &image)
{
    double x = std::min(std::max(start.x() + offset.x(), 0.0), image.width() - start.width());
    double y = std::min(std::max(start.y() + offset.y(), 0.0), image.height() - start.height());
    // Only the position is rounded; the size stays as it was at the start.
    return QRectF(std::round(x), std::round(y), start.width(), start.height());
}

QRectF steppedSelection(const QRectF &selection, double dx, double dy, bool resize, const QSizeF &image)
{
    QRectF r = selection;
    if (resize) {
        // The top left corner stays put and the far edge moves, between a width of 1 and the
        // image's edge: at x 90 in an image 100 wide, 8 plus 5 is cut to 10.
        r.setWidth(std::min(std::max(r.width() + dx, 1.0), image.width() - r.x()));
        r.setHeight(std::min(std::max(r.height() + dy, 1.0), image.height() - r.y()));
    } else {
        r.translate(dx, dy);
    }
    r.moveLeft(std::min(std::max(r.x(), 0.0), image.width() - r.width()));
    r.moveTop(std::min(std::max(r.y(), 0.0), image.height() - r.height()));
    return r;
}

QRectF loupeFrame(const QPointF &cursor, const QSizeF &size, const QRectF &viewport, bool flipped)
{
    const QRectF b = viewport.adjusted(8, 8, -8, -8);
    const double width = std::min(b.width(), size.width());
    const double height = std::min(b.height(), size.height());
    // In flipped coordinates y grows downwards, so above the cursor means a smaller y; otherwise
    // it means a larger one.
    const double above = flipped ? cursor.y() - 16 - height : cursor.y() + 16;
    const double below = flipped ? cursor.y() + 16 : cursor.y() - 16 - height;
    double y = above;
    if (y < b.top() || y + height > b.bottom())
        y = below;
    double x = cursor.x() + 16;
    if (cursor.x() + 16 + width > b.right())
        x = cursor.x() - 16 - width;
    // If neither side of the cursor has room, this keeps the frame in the viewport, even where it
    // then covers the cursor.
    x = std::min(std::max(x, b.left()), b.right() - width);
    y = std::min(std::max(y, b.top()), b.bottom() - height);
    return QRectF(x, y, width, height);
}

} // namespace ImageCanvasGeometry

namespace PixelMagnifierGeometry {

QList<QLineF> gridLines(const QSizeF &area, int columns, int rows)
{
    QList<QLineF> lines;
    if (columns <= 0 || rows <= 0)
        return lines;
    // Both outer edges get a line, so 4 columns over a width of 100 give 5 lines, at 0, 25, 50, 75
    // and 100.
    for (int i = 0; i <= columns; ++i) {
        const double x = area.width() * i / columns;
        lines << QLineF(x, 0, x, area.height());
    }
    for (int j = 0; j <= rows; ++j) {
        const double y = area.height() * j / rows;
        lines << QLineF(0, y, area.width(), y);
    }
    return lines;
}

QRectF marker(const QSizeF &area, const QPointF &point, const QRectF &region)
{
    if (!(region.width() > 0) || !(region.height() > 0))
        return {};
    // One cell is one pixel of the region. With 11 pixels from x 5 shown over 110 points, pixel 7
    // is marked at 20, 10 wide. The point is not rounded, so a fraction would shift the marker off
    // the grid.
    const double cellWidth = area.width() / region.width();
    const double cellHeight = area.height() / region.height();
    return QRectF((point.x() - region.left()) * cellWidth, (point.y() - region.top()) * cellHeight, cellWidth,
                  cellHeight);
}

} // namespace PixelMagnifierGeometry

namespace ImageZoomText {

QString display(double zoom)
{
    // The format is chosen before rounding: 0.05 gives "5.0" and 1.5 gives "150", but 9.96 percent
    // gives "10.0". No percent sign is added.
    const double value = zoom * 100;
    char buffer[64];
    // to_chars rounds exactly, halves to even, and ignores the locale.
    const auto result = value < 10 ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1)
                                   : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0);
    if (result.ec != std::errc())
        return QString();
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

std::optional<double> parse(const QString &entry)
{
    QString text = entry;
    text.remove(u'%');
    QByteArray bytes = text.toUtf8();
    // A single plus sign is a sign, as in the usual text-to-double reading.
    if (bytes.startsWith('+') && bytes.size() > 1 && bytes[1] != '-' && bytes[1] != '+')
        bytes.remove(0, 1);
    if (bytes.isEmpty())
        return std::nullopt;
    double value = 0;
    const char *end = bytes.constData() + bytes.size();
    const auto result = std::from_chars(bytes.constData(), end, value, std::chars_format::general);
    // The number must use up the whole text, so "12x" and " 12" are refused. "150%" gives 1.5; the
    // value's range is not checked here.
    if (result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value / 100;
}

} // namespace ImageZoomText

} // namespace vanto
