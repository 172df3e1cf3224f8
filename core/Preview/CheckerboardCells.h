#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace vanto {

// The checkerboard behind transparent images: 8-point cells from the top-left corner, of which
// those whose row and column add up to an odd number are filled.
namespace CheckerboardCells {

inline constexpr double cellSize = 8;

// The filled cells for an area of that size (finite, not negative), cut at its edges.
QList<QRectF> filled(const QSizeF &size);

// Whole cells of that side, anchored at the origin, over the area (rows and columns from the
// area's first to one past its last), of which those whose row and column add up to an even
// number (or odd, when even is false) are returned.
QList<QRectF> covering(const QRectF &area, double side, bool even);

// Paints the board over an area of that size from the top-left corner: the primary colour at
// 2 %, its filled cells at 5 %.
void paint(QPainter &painter, const QSizeF &size, const QColor &primary);

} // namespace CheckerboardCells
} // namespace vanto
