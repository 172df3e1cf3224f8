/*
 * Draws the standard bubble: a filled outline, an optional symbol, the text lines and a border.
 * Measuring and painting share lines(), symbolSide() and totalPadding(), so a change of layout
 * belongs there, or the measured size no longer fits what is painted. The coordinator takes the
 * width from sizeHint() and then asks heightForWidth() for the wrapped height. paintShadow() is
 * not part of paintEvent(): it draws with its caller's painter at a given origin, because a shadow
 * reaches beyond this widget's rectangle.
 */
#include "core/Views/TooltipDefaultView.h"

#include "core/Views/SymbolImage.h"
#include "core/Views/ViewAppearance.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vanto {

namespace {
// Serves as "no limit" when measuring text: at this width lines break only where the text itself
// does.
constexpr int unbounded = 1 << 20;
}

TooltipDefaultView::TooltipDefaultView(const TooltipRenderContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setLayoutDirection(context.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // QWidget::hasHeightForWidth() answers from this policy. Without it the coordinator would take
    // the unwrapped hint's height, and wrapped text would be cut off.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Empty parts yield no entry, so they add neither height nor spacing. The order here is the order
// on screen.
QList<TooltipDefaultView::Line> TooltipDefaultView::lines() const
{
    const TooltipContent &content = m_context.content;
    QList<Line> result;
    if (content.title && !content.title->isEmpty())
        result.append({*content.title, m_context.style.titleFont, false});
    if (!content.message.isEmpty())
        result.append({content.message, m_context.style.font, false});
    if (content.shortcut && !content.shortcut->isEmpty())
        result.append({*content.shortcut, m_context.style.font, true});
    return result;
}

// Translates from reading direction to screen sides: in the result leading means left and trailing
// means right, as totalPadding() applies them.
TooltipEdge TooltipDefaultView::surfaceEdge() const
{
    const TooltipEdge edge = m_context.attachmentEdge;
    if (!m_context.rightToLeft)
        return edge;
    if (edge == TooltipEdge::leading)
        return TooltipEdge::trailing;
    if (edge == TooltipEdge::trailing)
        return TooltipEdge::leading;
    return edge;
}

QMarginsF TooltipDefaultView::totalPadding() const
{
    const TooltipStyle &style = m_context.style;
    // The style's leading and trailing padding follow the reading direction.
    QMarginsF padding = m_context.rightToLeft
        ? QMarginsF(style.padding.right(), style.padding.top(), style.padding.left(), style.padding.bottom())
        : style.padding;
    // The arrow's height is its reach away from the bubble, so it widens the padding on its own
    // side only. Right-to-left with leading 10, trailing 14, arrow 6 and a leading edge: the swap
    // gives left 14 and right 10, then the right side becomes 16.
    const double arrow = style.showsArrow ? std::max(0.0, style.arrowSize.height()) : 0;
    switch (surfaceEdge()) {
    case TooltipEdge::top: padding.setTop(padding.top() + arrow); break;
    case TooltipEdge::bottom: padding.setBottom(padding.bottom() + arrow); break;
    case TooltipEdge::leading: padding.setLeft(padding.left() + arrow); break;
    case TooltipEdge::trailing: padding.setRight(padding.right() + arrow); break;
    }
    return padding;
}

// 0 means no symbol, which includes a name SymbolImage does not know. Otherwise the symbol is as
// tall as a line of the message font.
double TooltipDefaultView::symbolSide() const
{
    const auto &image = m_context.content.systemImage;
    if (!image || !SymbolImage::exists(*image))
        return 0;
    return QFontMetricsF(m_context.style.font).height();
}

double TooltipDefaultView::textHeight(double width) const
{
    double height = 0;
    const QList<Line> all = lines();
    for (const Line &line : all) {
        // The width is kept at 1 or more because padding and symbol can use up all of a narrow
        // bubble.
        const QRectF bounds = QFontMetricsF(line.font).boundingRect(QRectF(0, 0, std::max(width, 1.0), unbounded),
                                                                   Qt::TextWordWrap, line.text);
        height += bounds.height();
    }
    // Spacing goes between lines only: three lines have two gaps, and no lines give 0 rather than
    // a negative height.
    return height + lineSpacing * std::max<qsizetype>(0, all.size() - 1);
}

QSize TooltipDefaultView::sizeHint() const
{
    double textWidth = 0;
    for (const Line &line : lines()) {
        const QRectF bounds = QFontMetricsF(line.font).boundingRect(QRectF(0, 0, unbounded, unbounded), 0, line.text);
        textWidth = std::max(textWidth, bounds.width());
    }
    const double symbol = symbolSide();
    const double contentWidth = textWidth + (symbol > 0 ? symbol + symbolSpacing : 0);
    const double contentHeight = std::max(symbol, textHeight(unbounded));
    const QMarginsF padding = totalPadding();
    // Rounded up, since a text 100.2 wide would wrap its last word at a width of 100.
    return QSize(int(std::ceil(contentWidth + padding.left() + padding.right())),
                 int(std::ceil(contentHeight + padding.top() + padding.bottom())));
}

int TooltipDefaultView::heightForWidth(int width) const
{
    const QMarginsF padding = totalPadding();
    const double symbol = symbolSide();
    // The given width includes padding and symbol. At 200 with 12 on both sides and no symbol,
    // text wraps at 176.
    const double textWidth = width - padding.left() - padding.right() - (symbol > 0 ? symbol + symbolSpacing : 0);
    return int(std::ceil(std::max(symbol, textHeight(textWidth)) + padding.top() + padding.bottom()));
}

void TooltipDefaultView::paintShadow(QPainter &painter, const QPointF &origin) const
{
    const TooltipStyle &style = m_context.style;
    if (style.shadow.alpha() == 0)
        return;
    const QPainterPath outline =
        surface().path(QRectF(rect())).translated(origin + QPointF(style.shadowOffset.width(), style.shadowOffset.height()));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A soft edge: rings that fade out to the blur radius around the filled outline.
    const double radius = std::max(0.0, style.shadowRadius);
    const int rings = int(std::ceil(radius));
    // Goes from the widest, faintest ring to the narrowest, strongest one. A stroke is centred on
    // the outline, so a pen of twice the distance reaches that distance outwards. With radius 2.5
    // there are 3 rings: the first has a pen of 5, reaches 2.5 and has a quarter of the shadow's
    // alpha. Radius 0 skips the loop and so the division by rings.
    for (int ring = rings; ring >= 1; --ring) {
        QColor color = style.shadow;
        color.setAlphaF(style.shadow.alphaF() * float(rings - ring + 1) / float(rings + 1));
        painter.strokePath(outline, QPen(color, 2.0 * ring * radius / rings, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    painter.fillPath(outline, style.shadow);
    painter.restore();
}

TooltipSurface TooltipDefaultView::surface() const
{
    const TooltipStyle &style = m_context.style;
    TooltipSurface surface;
    surface.shape = style.shape;
    surface.cornerRadius = style.cornerRadius;
    surface.showsArrow = style.showsArrow;
    surface.arrowSize = style.arrowSize;
    surface.arrowCornerRadius = style.arrowCornerRadius;
    surface.edge = surfaceEdge();
    surface.arrowOffset = m_context.arrowOffset;
    return surface;
}

QColor TooltipDefaultView::borderColor() const
{
    if (m_context.increasedContrast) {
        QColor color = m_context.style.foreground.resolved(this);
        color.setAlphaF(0.6f);
        return color;
    }
    return m_context.style.border.resolved(this);
}

// Increased contrast forces a border even on a style without one; otherwise a width of 0 makes
// paintEvent() leave it out.
double TooltipDefaultView::borderWidth() const
{
    const double width = m_context.style.borderWidth;
    return m_context.increasedContrast ? std::max(width, 1.5) : std::max(width, 0.0);
}

QColor TooltipDefaultView::fillColor() const
{
    const TooltipBackground &background = m_context.style.background;
    // A material gives way to its fallback colour when contrast is raised or translucent pixels
    // cannot show.
    if (background.kind == TooltipBackground::Kind::material && (m_context.increasedContrast || m_context.opaque))
        return background.fallback.resolved(this);
    QColor color = background.color.resolved(this);
    if (m_context.opaque)
        color.setAlpha(255);
    return color;
}

void TooltipDefaultView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outline = surface().path(QRectF(rect()));
    painter.fillPath(outline, fillColor());

    const TooltipStyle &style = m_context.style;
    const QMarginsF padding = totalPadding();
    QRectF content = QRectF(rect()).marginsRemoved(padding);
    const double symbol = symbolSide();
    if (symbol > 0) {
        const QPixmap image = SymbolImage::pixmap(*m_context.content.systemImage, symbol,
                                                  style.foreground.resolved(this), devicePixelRatioF());
        // The symbol sits where reading starts, and the text area then loses that side.
        const double x = m_context.rightToLeft ? content.right() - symbol : content.left();
        painter.drawPixmap(QPointF(x, content.top()), image);
        if (m_context.rightToLeft)
            content.setRight(content.right() - symbol - symbolSpacing);
        else
            content.setLeft(content.left() + symbol + symbolSpacing);
    }
    const Qt::Alignment alignment = (m_context.rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop;
    double y = content.top();
    for (const Line &line : lines()) {
        // The coordinator caps the height to the screen's room, so the lines may not all fit;
        // those starting below the content area are left out.
        if (y >= content.bottom())
            break;
        painter.setFont(line.font);
        painter.setPen(line.secondary ? style.secondary.resolved(this) : style.foreground.resolved(this));
        const QRectF box(content.left(), y, content.width(), content.bottom() - y);
        QRectF used;
        // drawText() reports the area it really used after wrapping, which is where the next line
        // has to start.
        painter.drawText(box, int(alignment) | Qt::TextWordWrap, line.text, &used);
        y += used.height() + lineSpacing;
    }

    const double width = borderWidth();
    if (width > 0) {
        // Stroked after the fill so that it stays visible on top; half its width falls on either
        // side of the outline.
        QPen pen(borderColor(), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        painter.strokePath(outline, pen);
    }
}

} // namespace vanto
