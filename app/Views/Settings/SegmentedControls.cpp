#include "app/Views/Settings/SegmentedControls.h"

#include "app/Models/LocalizationManager.h"
#include "app/Views/DesignTokens.h"
#include "app/Views/Settings/SettingsLayout.h"
#include "core/Views/ViewAppearance.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vanto {

namespace {

constexpr double trackRadius = 7;

// The platform's primary foreground at 0.08: the hover fill.
QColor hoverFill(const QWidget *widget)
{
    QColor color = ViewAppearance::isDark(widget) ? QColor(Qt::white) : QColor(Qt::black);
    color.setAlphaF(0.08f);
    return color;
}

} // namespace

ChoiceSegment::ChoiceSegment(Kind kind, const QString &tag, double fontSize, QWidget *parent)
    : QAbstractButton(parent)
    , m_kind(kind)
    , m_tag(tag)
    , m_fontSize(fontSize)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    refreshFont();
    if (kind == Kind::textSize)
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    else
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ChoiceSegment::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    refreshFont();
    update();
}

void ChoiceSegment::refreshFont()
{
    setFont(SettingsLayout::font(m_fontSize, m_selected ? QFont::DemiBold : QFont::Medium));
    updateGeometry();
}

QColor ChoiceSegment::fillColor() const
{
    if (m_selected) {
        if (m_kind == Kind::theme)
            return DesignTokens::hudAccent().resolved(this);
        QColor border = DesignTokens::hudBorder().resolved(this);
        border.setAlphaF(border.alphaF() * 0.9f);
        return border;
    }
    return m_hovered ? hoverFill(this) : QColor(Qt::transparent);
}

QColor ChoiceSegment::textColor() const
{
    if (m_selected)
        return m_kind == Kind::theme ? QColor(Qt::white) : DesignTokens::hudPrimaryText().resolved(this);
    if (m_hovered)
        return m_kind == Kind::theme ? DesignTokens::hudPrimaryText().resolved(this)
                                     : DesignTokens::hudSecondaryText().resolved(this);
    return DesignTokens::hudSecondaryText().resolved(this);
}

QSize ChoiceSegment::sizeHint() const
{
    // Measured in the semibold weight, so a segment keeps its size when it becomes selected.
    const QFontMetricsF metrics(SettingsLayout::font(m_fontSize, QFont::DemiBold), this);
    const double horizontal = m_kind == Kind::theme ? 14 : 0;
    const double vertical = m_kind == Kind::theme ? 6 : 7;
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()) + 2 * horizontal)),
                 int(std::ceil(metrics.height() + 2 * vertical)));
}

void ChoiceSegment::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(textColor());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void ChoiceSegment::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    if (parentWidget())
        parentWidget()->update();
    update();
    QAbstractButton::enterEvent(event);
}

void ChoiceSegment::leaveEvent(QEvent *event)
{
    m_hovered = false;
    if (parentWidget())
        parentWidget()->update();
    update();
    QAbstractButton::leaveEvent(event);
}

SegmentSeparator::SegmentSeparator(int dividerHeight, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(1, dividerHeight);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SegmentSeparator::setDivider(bool divider)
{
    m_divider = divider;
    update();
}

void SegmentSeparator::paintEvent(QPaintEvent *)
{
    if (!m_divider)
        return;
    QPainter painter(this);
    QColor line = DesignTokens::hudSecondaryText().resolved(this);
    line.setAlphaF(0.35f);
    painter.fillRect(rect(), line);
}

SegmentedChoiceControl::SegmentedChoiceControl(ChoiceSegment::Kind kind, StringBinding selection,
                                               std::function<void()> onChange, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_selection(std::move(selection))
    , m_onChange(std::move(onChange))
    , m_row(new QHBoxLayout(this))
{
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    setSizePolicy(kind == ChoiceSegment::Kind::textSize ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                  QSizePolicy::Fixed);
}

void SegmentedChoiceControl::addSegment(const QString &tag, const QString &label, double fontSize, int dividerHeight)
{
    if (!m_segments.isEmpty()) {
        auto *separator = new SegmentSeparator(dividerHeight);
        m_separators.append(separator);
        m_row->addWidget(separator, 0, Qt::AlignVCenter);
    }
    auto *segment = new ChoiceSegment(m_kind, tag, fontSize);
    segment->setText(label);
    m_segments.append(segment);
    m_row->addWidget(segment, m_kind == ChoiceSegment::Kind::textSize ? 1 : 0);
    connect(segment, &QAbstractButton::clicked, this, [this, tag] {
        m_selection.set(tag);
        if (m_onChange)
            m_onChange();
        refresh();
    });
    refresh();
}

ChoiceSegment *SegmentedChoiceControl::segment(const QString &tag) const
{
    for (ChoiceSegment *segment : m_segments) {
        if (segment->tag() == tag)
            return segment;
    }
    return nullptr;
}

void SegmentedChoiceControl::refresh()
{
    const QString selection = m_selection.get();
    for (ChoiceSegment *segment : m_segments)
        segment->setSelected(segment->tag() == selection);
    // No divider touches the selected segment: beside it stands a 1-point gap.
    for (qsizetype i = 0; i < m_separators.size(); ++i)
        m_separators[i]->setDivider(m_segments[i]->tag() != selection && m_segments[i + 1]->tag() != selection);
    update();
}

void SegmentedChoiceControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), trackRadius, trackRadius);
    painter.fillPath(track, DesignTokens::hudSurface().resolved(this));
    // The first and last fills follow the rounded corners.
    painter.save();
    painter.setClipPath(track);
    for (ChoiceSegment *segment : m_segments) {
        const QColor fill = segment->fillColor();
        if (fill.alpha() > 0)
            painter.fillRect(segment->geometry(), fill);
    }
    painter.restore();
    painter.setPen(QPen(DesignTokens::hudBorder().resolved(this), 1));
    painter.drawPath(track);
}

ThemeSegmentedControl::ThemeSegmentedControl(StringBinding selection, std::function<void()> onChange, QWidget *parent)
    : SegmentedChoiceControl(ChoiceSegment::Kind::theme, std::move(selection), std::move(onChange), parent)
{
    addSegment(QStringLiteral("system"), L10n(QStringLiteral("settings.appearance.system"), QStringLiteral("System")),
               labelSize, 18);
    addSegment(QStringLiteral("light"), QStringLiteral("Light"), labelSize, 18);
    addSegment(QStringLiteral("dark"), QStringLiteral("Dark"), labelSize, 18);
}

const QList<TextSizeOption> &textSizeOptions()
{
    static const QList<TextSizeOption> options{
        {QStringLiteral("Small"), QStringLiteral("Small"), 11.5},
        {QStringLiteral("Normal"), QStringLiteral("Normal"), 13},
        {QStringLiteral("Large"), QStringLiteral("Large"), 15},
        {QStringLiteral("Huge"), QStringLiteral("Huge"), 17.5},
    };
    return options;
}

TextSizeSegmentedControl::TextSizeSegmentedControl(StringBinding selection, QWidget *parent)
    : SegmentedChoiceControl(ChoiceSegment::Kind::textSize, std::move(selection), nullptr, parent)
{
    for (const TextSizeOption &option : textSizeOptions())
        addSegment(option.id, option.label, option.fontSize, 20);
}

} // namespace vanto
