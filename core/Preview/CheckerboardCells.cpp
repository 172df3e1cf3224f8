#include "core/Preview/CheckerboardCells.h"

#include <QPainter>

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

void paint(QPainter &painter, const QSizeF &size, const QColor &primary)
{
    QColor background = primary;
    background.setAlphaF(0.02f);
    painter.fillRect(QRectF(QPointF(0, 0), size), background);
    QColor cell = primary;
    cell.setAlphaF(0.05f);
    for (const QRectF &one : filled(size))
        painter.fillRect(one, cell);
}

} // namespace vanto::CheckerboardCells
