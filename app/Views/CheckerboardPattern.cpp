#include "app/Views/CheckerboardPattern.h"

#include "core/Views/DynamicColor.h"

#include <QPainter>

#include <cmath>

namespace vanto {

namespace {

const DynamicColor &primary()
{
    static const DynamicColor color(Qt::white, Qt::black);
    return color;
}

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

} // namespace

CheckerboardPattern::CheckerboardPattern(QWidget *parent)
    : QWidget(parent)
{
}

QList<QRectF> CheckerboardPattern::filledCells(const QSizeF &size)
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

void CheckerboardPattern::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor color = primary().resolved(this);
    painter.fillRect(rect(), withOpacity(color, 0.02));
    const QColor cell = withOpacity(color, 0.05);
    for (const QRectF &filled : filledCells(QSizeF(size())))
        painter.fillRect(filled, cell);
}

} // namespace vanto
