/*
 * Paints the checkerboard over the widget's whole area by passing its current size to
 * CheckerboardCells, resolving the primary colour at each paint instead of keeping a result.
 */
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

} // namespace

CheckerboardPattern::CheckerboardPattern(QWidget *parent)
    : QWidget(parent)
{
}

void CheckerboardPattern::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    CheckerboardCells::paint(painter, QSizeF(size()), primary().resolved(this));
}

} // namespace vanto
