/*
 * Draws the parts that settings screens are put together from: labels, symbols, cards, switches
 * and switch rows. Colours are kept as tokens and resolved during painting, so a repaint is enough
 * to pick up a new value. Text sizes are worked out from a base size plus an offset through
 * SettingsLayout::font. A switch row keeps no on/off state of its own: the checked state of its
 * switch is the state, the user's toggles go out through a callback, and setOn changes it
 * silently.
 */
#include "app/Views/Settings/SettingsWidgets.h"

#include "app/Views/DesignTokens.h"
#include "app/Views/Settings/SettingsLayout.h"
#include "app/Views/SettingsIcon.h"
#include "core/Views/SymbolImage.h"
#include "core/Views/TooltipAnchor.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

// Q_INIT_RESOURCE declares an external function, so it has to be expanded outside any namespace;
// that is why this helper stands apart from the code that calls it.
static void initSettingsSymbolResources()
{
    Q_INIT_RESOURCE(SettingsSymbols);
}

namespace vanto {

void ensureSettingsSymbols()
{
    // The static local runs the registration on the first call only, so each constructor that
    // needs symbols can call this without checking.
    static const bool initialised = [] {
        initSettingsSymbolResources();
        return true;
    }();
    Q_UNUSED(initialised);
}

SettingsLabel::SettingsLabel(const QString &text, double baseSize, QFont::Weight weight, const DynamicColor &color,
                             QWidget *parent)
    : QLabel(text, parent)
    , m_baseSize(baseSize)
    , m_weight(weight)
    , m_color(color)
{
    setFont(SettingsLayout::font(baseSize, weight));
}

void SettingsLabel::setFontScaleOffset(double offset)
{
    // Computed from the base size and not from the current font, so repeated calls do not add up:
    // base 13 with offset 2 gives 15, and offset 0 then gives 13 again.
    setFont(SettingsLayout::font(m_baseSize + (m_fixed ? 0 : offset), m_weight));
}

void SettingsLabel::setColor(const DynamicColor &color)
{
    m_color = color;
    update();
}

double SettingsLabel::fontSize() const
{
    return SettingsLayout::fontSize(font());
}

void SettingsLabel::setPrefersOneLine(bool prefers)
{
    m_prefersOneLine = prefers;
    // The preference changes sizeHint(), and the surrounding layout asks for it again only when
    // told.
    updateGeometry();
}

QSize SettingsLabel::sizeHint() const
{
    // A wrapping QLabel asks for a fraction of its text's width, so beside a stretch it wraps
    // however much room the row has.
    if (!m_prefersOneLine || !wordWrap())
        return QLabel::sizeHint();
    const QMargins margins = contentsMargins();
    // The full text on one line, the margins on both sides and one spare pixel: an advance of 200
    // without margins asks for 201.
    const int width = QFontMetrics(font()).horizontalAdvance(text()) + 2 * margin() + margins.left() + margins.right() + 1;
    return QSize(width, heightForWidth(width));
}

void SettingsLabel::paintEvent(QPaintEvent *event)
{
    // The token resolves where the label is drawn; the palette only changes when it must, since
    // a change asks for another paint.
    const QColor color = m_color.resolved(this);
    if (palette().color(QPalette::WindowText) != color) {
        QPalette p = palette();
        p.setColor(QPalette::WindowText, color);
        setPalette(p);
    }
    QLabel::paintEvent(event);
}

SymbolView::SymbolView(SymbolName name, double size, const DynamicColor &color, QWidget *parent)
    : QWidget(parent)
    , m_name(name)
    , m_size(size)
    , m_color(color)
{
    ensureSettingsSymbols();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Mouse events pass through to the widget underneath, so a symbol does not block clicks or
    // hovering there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolView::setSymbolSize(double size)
{
    m_size = size;
    // Both calls are needed: going from 13.2 to 13.6 leaves the rounded side at 14, so the layout
    // has nothing to change, yet the drawing differs.
    updateGeometry();
    update();
}

void SymbolView::setColor(const DynamicColor &color)
{
    m_color = color;
    update();
}

QSize SymbolView::sizeHint() const
{
    const int side = int(std::ceil(m_size));
    return QSize(side, side);
}

void SymbolView::paintEvent(QPaintEvent *)
{
    const QPixmap image = SymbolImage::pixmap(m_name, m_size, m_color.resolved(this), devicePixelRatioF());
    if (image.isNull())
        return;
    QPainter painter(this);
    // Centred with the unrounded size: a 13.5 symbol in a 14-wide widget starts at 0.25.
    painter.drawPixmap(QPointF((width() - m_size) / 2, (height() - m_size) / 2), image);
}

SettingsCard::SettingsCard(QWidget *parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
}

void SettingsCard::addRow(QWidget *row)
{
    // The divider goes in before every row but the first, so no line is left at the top or bottom
    // edge of the card.
    if (m_rows > 0) {
        auto *divider = new QWidget;
        divider->setObjectName(QStringLiteral("settingsCardDivider"));
        divider->setFixedHeight(1);
        divider->setAttribute(Qt::WA_StyledBackground);
        divider->setStyleSheet(QStringLiteral("background: rgba(128, 128, 128, 51);"));
        m_column->addWidget(divider);
    }
    m_column->addWidget(row);
    ++m_rows;
}

void SettingsCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-point inset keeps the 1-point outline, which is centred on the path, wholly inside
    // the widget instead of clipped at its edges.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(shape, DesignTokens::hudSurface().resolved(this));
    painter.setPen(QPen(DesignTokens::hudBorder().resolved(this), 1));
    painter.drawPath(shape);
}

SettingsSwitch::SettingsSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SettingsSwitch::sizeHint() const
{
    return QSize(32, 18);
}

void SettingsSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At the hinted 32 by 18 the track is 31 by 17, its radius 8.5 and the knob 13 wide. The
    // knob's left edge is at 2.5 when off and at 31.5 - 2 - 13 = 16.5 when on.
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = track.height() / 2;
    QColor fill = isChecked() ? DesignTokens::hudAccent().resolved(this) : DesignTokens::hudBorder().resolved(this);
    if (!isEnabled())
        fill.setAlphaF(fill.alphaF() * 0.5f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);
    const double knob = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

SettingsSwitchRow::SettingsSwitchRow(SymbolName icon, const QString &title, const QString &help, bool isOn,
                                     double fontScaleOffset, std::function<void(bool)> onToggle, QWidget *parent)
    : QWidget(parent)
    , m_icon(new SettingsIcon(icon, fontScaleOffset, DesignTokens::hudSecondaryText(), true))
    , m_title(new SettingsLabel(title, 13, QFont::Medium, DesignTokens::hudPrimaryText()))
    , m_switch(new SettingsSwitch)
{
    ensureSettingsSymbols();
    m_title->setFontScaleOffset(fontScaleOffset);
    // Set before the toggled signal is connected, so the initial value is not reported as a
    // change.
    m_switch->setChecked(isOn);
    // The switch carries no text itself; assistive tools get the row's title as its name.
    m_switch->setAccessibleName(title);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(12);
    row->addWidget(m_icon);
    row->addWidget(m_title);
    row->addStretch(1);
    row->addWidget(m_switch);
    // The whole row, not only the switch, shows the help.
    corvoTooltip(this, help);
    connect(m_switch, &QAbstractButton::toggled, this, [onToggle = std::move(onToggle)](bool on) {
        if (onToggle)
            onToggle(on);
    });
}

void SettingsSwitchRow::setOn(bool on)
{
    // With the switch's signals blocked, bringing the row in line with a stored value does not
    // call onToggle and write that value again.
    const QSignalBlocker quiet(m_switch);
    m_switch->setChecked(on);
}

SettingsSectionHeading::SettingsSectionHeading(const QString &text, double fontScaleOffset, QWidget *parent)
    : SettingsLabel(text, 18, QFont::Bold, DesignTokens::hudPrimaryText(), parent)
{
    setFontScaleOffset(fontScaleOffset);
}

} // namespace vanto
