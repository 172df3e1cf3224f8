/*
 * Draws one key's text on a small rounded cap and fixes the widget to the size that text needs.
 * textFont feeds both sizeHint and paintEvent, so the measured room and the painted text agree. A
 * new size can change both, which is why setSize asks for a new layout as well as a repaint.
 */
#include "app/Views/KeyCapView.h"

#include "app/Views/DesignTokens.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vanto {

namespace {
constexpr double horizontalPadding = 5;
constexpr double verticalPadding = 2;
constexpr double cornerRadius = 4;
constexpr double shadowOffset = 0.5;
} // namespace

KeyCapView::KeyCapView(const QString &key, double size, QWidget *parent)
    : QWidget(parent)
    , m_key(key)
    , m_size(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KeyCapView::setSize(double size)
{
    m_size = size;
    updateGeometry();
    update();
}

double KeyCapView::textSize() const
{
    return std::min(m_size, maximumTextSize);
}

QFont KeyCapView::textFont() const
{
    QFont font;
    // setPixelSize rejects zero and below, hence the floor of 1: a size of 11.5 gives 12, and 0.3
    // rounds to 0 and gives 1.
    font.setPixelSize(std::max(1, int(std::lround(textSize()))));
    font.setWeight(QFont::Medium);
    return font;
}

QSize KeyCapView::sizeHint() const
{
    const QFontMetricsF metrics(textFont());
    // Rounded up so that no fraction is clipped: text 7.2 wide and 14 high needs 17.2 by 18.5,
    // which becomes 18 by 19.
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_key) + 2 * horizontalPadding)),
                 int(std::ceil(metrics.height() + 2 * verticalPadding + shadowOffset)));
}

void KeyCapView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The faint shadow lies half a point below the cap, inside the widget's own bounds.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5 - shadowOffset);
    QPainterPath outline;
    outline.addRoundedRect(box, cornerRadius, cornerRadius);
    painter.fillPath(outline.translated(0, shadowOffset), QColor::fromRgbF(0, 0, 0, 0.06f));
    painter.fillPath(outline, DesignTokens::hudSurface().resolved(this));
    painter.strokePath(outline, QPen(DesignTokens::hudBorder().resolved(this), 1));
    painter.setFont(textFont());
    painter.setPen(DesignTokens::hudSecondaryText().resolved(this));
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, m_key);
}

} // namespace vanto
