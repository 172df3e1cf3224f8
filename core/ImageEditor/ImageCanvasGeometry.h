#pragma once

#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace vanto {

// The image canvas's arithmetic, free of widgets: where the image lies at a zoom, which pixels
// a view shows, how a drag or an arrow key changes the selection and where the loupe floats.
// Canvas coordinates are points with y growing downwards; image coordinates are pixels of the
// session's current image, origin at its top-left corner.
namespace ImageCanvasGeometry {

// Room left around the image on each axis (12 points a side).
inline constexpr double margin = 24;

struct Layout {
    double pointScale = 1; // canvas points per image pixel
    QSizeF canvasSize;
    QRectF imageRect;      // where the whole image lies on the canvas
};

// The scale at which the image fits the viewport, with its margin; never 0, even for a tiny
// viewport.
double fitPointScale(const QSizeF &image, const QSizeF &viewport);
// The canvas is at least the viewport; an image smaller than it sits in its middle.
Layout layout(const QSizeF &image, const QSizeF &viewport, double pointScale);

// Canvas point to image pixel, each coordinate clamped into 0 ... size (a NaN becomes 0).
// Nothing when pointScale is not positive, or, unclamped, when the point lies outside the image
// (min <= p < max counts as inside).
std::optional<QPointF> pointInImage(const QPointF &point, const QRectF &imageRect, double pointScale,
                                    const QSizeF &image, bool clamped);
QRectF viewRect(const QRectF &pixels, const QRectF &imageRect, double pointScale);
// The scroll origin that puts the image point at the middle of the viewport.
QPointF originCentring(const QPointF &anchor, const QRectF &imageRect, double pointScale, const QSizeF &viewport);

// The pixels that the visible part of the canvas shows, rounded outwards and cut to the image,
// and the render scale for them (never finer than the image's own pixels).
struct Tile {
    QRect region;
    double scale = 1;
};
Tile tileFor(const QRectF &visible, const QRectF &imageRect, double pointScale, double backingScale,
             const QSizeF &image);

// Standardized, rounded outwards and cut to the image; nothing when that leaves no area.
std::optional<QRectF> integralSelection(const QRectF &rect, const QSizeF &image);
// A drawn or resized selection from the anchor to the current point (both image points), with
// an optional width-to-height ratio that shrinks to the room left in the drag direction.
std::optional<QRectF> dragSelection(const QPointF &anchor, const QPointF &current, std::optional<double> ratio,
                                    const QSizeF &image);
// The start selection moved by the offset, stopped at the image's edges, origin whole.
QRectF movedSelection(const QRectF &start, const QPointF &offset, const QSizeF &image);
// An arrow step: dx and dy in pixels; resizing keeps the origin, moving keeps the size.
QRectF steppedSelection(const QRectF &selection, double dx, double dy, bool resize, const QSizeF &image);

// The loupe's frame: above the pointer, else below; right of it, else left; kept within the
// viewport inset by 8 and shrunk to it when larger.
QRectF loupeFrame(const QPointF &cursor, const QSizeF &size, const QRectF &viewport, bool flipped);

} // namespace ImageCanvasGeometry

// The magnifier's drawing: a W by H area over an n by m pixel block.
namespace PixelMagnifierGeometry {
// Vertical lines first (left to right), then horizontal ones (top to bottom), outer edges included.
QList<QLineF> gridLines(const QSizeF &area, int columns, int rows);
// The cell of the sampled point within the region.
QRectF marker(const QSizeF &area, const QPointF &point, const QRectF &region);
} // namespace PixelMagnifierGeometry

// The zoom percentage field's text.
namespace ImageZoomText {
// zoom x 100 with one decimal below 10 and none from 10 on; exact halves go to the even neighbour.
QString display(double zoom);
// The entry without its percent signs, read in the C locale as a whole: the zoom it asks for
// (number / 100), or nothing when it is no number.
std::optional<double> parse(const QString &entry);
} // namespace ImageZoomText

} // namespace vanto
