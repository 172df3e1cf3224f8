/*
 * Stateless helpers for painted views: fonts, colours, symbol drawing, box geometry and tooltips.
 * The callers pass in everything that varies, including the painter.
 */
#include "app/Views/Components/ViewDrawing.h"

#include "app/Views/ListSymbols.h"
#include "core/Views/SymbolImage.h"
#include "core/Views/TooltipAnchor.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vanto::ViewDrawing {

QFont systemFont(double size, QFont::Weight weight, bool monospaced)
{
    QFont font;
    if (monospaced) {
        font.setFamily(QStringLiteral("monospace"));
        font.setStyleHint(QFont::Monospace);
    }
    // Pixel sizes must be positive, so 0.3, which rounds to 0, becomes 1.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(weight);
    return font;
}

QColor withAlpha(QColor color, double alpha)
{
    // Scales the alpha already there instead of replacing it: 0.5 on a half-transparent colour
    // gives 0.25.
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

void drawSymbol(QPainter &painter, const QRectF &box, SymbolName symbol, const QColor &color)
{
    ensureListSymbols();
    // An inactive painter has no device, hence the fallback ratio of 1.
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const QPixmap pixmap = SymbolImage::pixmap(symbol, box.width(), color, ratio);
    // The pixmap's size() counts its real pixels, so this source rectangle takes in the whole
    // image at any ratio. Only the box's width sets the symbol size; a box that isn't square
    // stretches it.
    painter.drawPixmap(box, pixmap, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
}

QRectF centredSquare(const QPointF &centre, double side)
{
    return QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side);
}

void attachTooltip(QWidget *control, const QString &message)
{
    TooltipAttachment attachment;
    attachment.tooltip = TooltipContent(message);
    corvoTooltip(control, attachment);
}

} // namespace vanto::ViewDrawing
