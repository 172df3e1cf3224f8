/*
 * Draws a compact button by hand: measures symbols and text as one group, adds the padding for the
 * size hint, and paints the group over an optional rounded fill. contentSize serves both sizeHint
 * and paintEvent, so a change to the spacing must be made in the measuring and in the painting
 * alike. The setters that affect the width call updateGeometry, since the fixed size policy makes
 * the layout follow the hint.
 */
#include "app/Views/Settings/SettingsCapsuleButton.h"

#include "app/Views/DesignTokens.h"
#include "app/Views/Settings/GeneralSymbols.h"
#include "app/Views/Settings/SettingsLayout.h"
#include "core/Views/SymbolImage.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vanto {

namespace {

constexpr double symbolSpacing = 6;

} // namespace

SettingsCapsuleButton::SettingsCapsuleButton(const QString &text, const Look &look, QWidget *parent)
    : QToolButton(parent)
    , m_look(look)
{
    ensureGeneralSymbols();
    setText(text);
    setFont(SettingsLayout::font(look.fontSize, look.weight));
    setCursor(Qt::PointingHandCursor);
    setPopupMode(QToolButton::InstantPopup);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SettingsCapsuleButton::setLeadingSymbol(const Symbol &symbol)
{
    m_leading = symbol;
    updateGeometry();
    update();
}

void SettingsCapsuleButton::setTrailingSymbol(const Symbol &symbol, double spacing)
{
    m_trailing = symbol;
    m_trailingSpacing = spacing;
    updateGeometry();
    update();
}

void SettingsCapsuleButton::setMinimumContentWidth(int width)
{
    m_minimumContentWidth = width;
    updateGeometry();
}

// Adds up the parts from left to right. A symbol's gap counts only beside a text: a leading symbol
// of 14 with a text 40 wide gives 14 + 6 + 40 = 60, while the symbol alone gives 14. The height is
// that of the tallest part.
QSize SettingsCapsuleButton::contentSize() const
{
    const QFontMetrics metrics(font());
    double width = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    double height = text().isEmpty() ? 0 : metrics.height();
    if (!m_leading.name.isEmpty()) {
        width += m_leading.size + (text().isEmpty() ? 0 : symbolSpacing);
        height = std::max(height, m_leading.size);
    }
    if (!m_trailing.name.isEmpty()) {
        width += m_trailing.size + (text().isEmpty() ? 0 : m_trailingSpacing);
        height = std::max(height, m_trailing.size);
    }
    return QSize(std::max(int(std::ceil(width)), m_minimumContentWidth), int(std::ceil(height)));
}

QSize SettingsCapsuleButton::sizeHint() const
{
    const QSize content = contentSize();
    const QMargins &p = m_look.padding;
    return QSize(content.width() + p.left() + p.right(), content.height() + p.top() + p.bottom());
}

void SettingsCapsuleButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so the fill, outline, symbols and text all fade together.
    if (!isEnabled())
        painter.setOpacity(0.5);
    if (m_look.bordered) {
        QPainterPath shape;
        // Inset by half a point because the outline's pen, 1 wide, is centred on the path; on the
        // bare rectangle its outer half would be cut off.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_look.cornerRadius, m_look.cornerRadius);
        painter.fillPath(shape, DesignTokens::hudHover().resolved(this));
        painter.setPen(QPen(DesignTokens::hudBorder().resolved(this), 1));
        painter.drawPath(shape);
    }
    const QSize content = contentSize();
    // x is the running left edge: each part is drawn there and then moves it on by its own width.
    double x = (width() - content.width()) / 2.0;
    const double middle = height() / 2.0;
    const auto drawSymbol = [&](const Symbol &symbol) {
        const QPixmap image =
            SymbolImage::pixmap(symbol.name, symbol.size, symbol.color.resolved(this), devicePixelRatioF());
        if (!image.isNull())
            painter.drawPixmap(QPointF(x, middle - symbol.size / 2), image);
        // Advances even when no pixmap came back, so the text stays where contentSize reserved
        // room for it.
        x += symbol.size;
    };
    if (!m_leading.name.isEmpty()) {
        drawSymbol(m_leading);
        if (!text().isEmpty())
            x += symbolSpacing;
    }
    if (!text().isEmpty()) {
        const QFontMetrics metrics(font());
        const int textWidth = metrics.horizontalAdvance(text());
        painter.setPen(m_look.textColor.resolved(this));
        painter.drawText(QRectF(x, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        x += textWidth;
        if (!m_trailing.name.isEmpty())
            x += m_trailingSpacing;
    }
    if (!m_trailing.name.isEmpty())
        drawSymbol(m_trailing);
}

} // namespace vanto
