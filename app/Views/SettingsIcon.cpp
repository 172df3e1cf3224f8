/*
 * Paints a tinted symbol centred in a rounded square, with an optional background box. The font
 * offset drives both the symbol's size and the square's side, from which sizeHint() and
 * paintEvent() each derive their geometry. Colours are resolved against the widget at paint time,
 * so the setters just store a value and ask for a repaint.
 */
#include "app/Views/SettingsIcon.h"

#include "app/Views/DesignTokens.h"
#include "core/Views/SymbolImage.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vanto {

namespace {
constexpr double baseSymbolSize = 16;
constexpr double baseSide = 32;
constexpr double cornerRadius = 6;
constexpr double boxOpacity = 0.8;
} // namespace

SettingsIcon::SettingsIcon(SymbolName name, double fontScaleOffset, const DynamicColor &color, bool boxed,
                           QWidget *parent)
    : QWidget(parent)
    , m_name(name)
    , m_fontScaleOffset(fontScaleOffset)
    , m_color(color)
    , m_boxed(boxed)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

double SettingsIcon::symbolSize() const
{
    return baseSymbolSize + m_fontScaleOffset;
}

double SettingsIcon::side() const
{
    // A negative offset shrinks just the symbol: -2 gives 14 in a square of 32, while 3 gives 19
    // in 35.
    return m_fontScaleOffset >= 0 ? baseSide + m_fontScaleOffset : baseSide;
}

void SettingsIcon::setFontScaleOffset(double offset)
{
    m_fontScaleOffset = offset;
    // The fixed size policy makes sizeHint() the widget's size, so the layout must be told. The
    // repaint is still needed: from -1 to -2 the side stays 32 while the symbol shrinks.
    updateGeometry();
    update();
}

void SettingsIcon::setColor(const DynamicColor &color)
{
    m_color = color;
    update();
}

void SettingsIcon::setBoxed(bool boxed)
{
    m_boxed = boxed;
    update();
}

QSize SettingsIcon::sizeHint() const
{
    // Rounded up so a fractional side is not cut off: 32.5 asks for 33, and painting centres the
    // square in it.
    const int length = int(std::ceil(side()));
    return QSize(length, length);
}

void SettingsIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double length = side();
    const QRectF square((width() - length) / 2, (height() - length) / 2, length, length);
    QPainterPath clip;
    clip.addRoundedRect(square, cornerRadius, cornerRadius);
    painter.setClipPath(clip);
    if (m_boxed) {
        QColor box = DesignTokens::hudHover().resolved(this);
        box.setAlphaF(box.alphaF() * float(boxOpacity));
        painter.fillRect(square, box);
    }
    const double symbol = symbolSize();
    const QPixmap image = SymbolImage::pixmap(m_name, symbol, m_color.resolved(this), devicePixelRatioF());
    if (!image.isNull())
        painter.drawPixmap(QPointF(square.center().x() - symbol / 2, square.center().y() - symbol / 2), image);
}

} // namespace vanto
