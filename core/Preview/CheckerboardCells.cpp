#include "core/Preview/CheckerboardCells.h"

#include <cmath>

namespace vanto::CheckerboardCells {

QList<QRectF> filled(const QSizeF &size)
{
    QList<QRectF> cells;
    const int columns = int(std::ceil(size.width() / cellSize));
    const int rows = int(std::ceil(size.height() / cellSize));
    const QRectF bounds(QPointF(0, 0), size);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            if ((row + column) % 2 == 1)
                cells << QRectF(column * cellSize, row * cellSize, cellSize, cellSize).intersected(bounds);
        }
    }
    return cells;
}

} // namespace vanto::CheckerboardCells
