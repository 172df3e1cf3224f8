#include "app/Views/CheckerboardPattern.h"

#include "core/Preview/CheckerboardCells.h"
#include "core/Views/DynamicColor.h"

#include <QPainter>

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

void CheckerboardPattern::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor color = primary().resolved(this);
    painter.fillRect(rect(), withOpacity(color, 0.02));
    const QColor cell = withOpacity(color, 0.05);
    for (const QRectF &filled : CheckerboardCells::filled(QSizeF(size())))
        painter.fillRect(filled, cell);
}

} // namespace vanto
