/*
 * Computes the squares of a checkerboard as rectangles and fills them with a painter. Painting
 * takes the cells cut to the given size; the other listing returns whole cells over any rectangle.
 */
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
            // For 20 x 10 there are 3 columns and 2 rows; the cell at row 1, column 2 is cut to 4
            // x 2.
            if ((row + column) % 2 == 1)
                cells << QRectF(column * cellSize, row * cellSize, cellSize, cellSize).intersected(bounds);
        }
    }
    return cells;
}

QList<QRectF> covering(const QRectF &area, double side, bool even)
{
    QList<QRectF> cells;
    // Written as a negation so that a NaN side is turned away too.
    if (!(side > 0) || !area.isValid())
        return cells;
    // Floor, not truncation, keeps the grid even left of the origin: with side 8, -3 falls in
    // column -1.
    const auto first = [side](double v) { return qint64(std::floor(v / side)); };
    const auto last = [side](double v) { return qint64(std::ceil(v / side)); };
    for (qint64 row = first(area.top()); row <= last(area.bottom()); ++row)
        for (qint64 column = first(area.left()); column <= last(area.right()); ++column)
            if (((row + column) % 2 == 0) == even)
                cells << QRectF(double(column) * side, double(row) * side, side, side);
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
