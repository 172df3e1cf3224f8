#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>

namespace vanto {

// The checkerboard behind transparent images: 8-point cells from the top-left corner, of which
// those whose row and column add up to an odd number are filled.
namespace CheckerboardCells {

inline constexpr double cellSize = 8;

// The filled cells for an area of that size (finite, not negative), cut at its edges.
QList<QRectF> filled(const QSizeF &size);

} // namespace CheckerboardCells
} // namespace vanto
