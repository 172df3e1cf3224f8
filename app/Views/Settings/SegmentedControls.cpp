/*
 * Draws segmented pickers: a row of text buttons on a rounded track, with the chosen tag kept
 * behind a StringBinding. A click writes the tag, runs the optional callback and calls refresh,
 * which reads the binding back and updates segments and dividers. Each segment eases a selection
 * and a hover progress between 0 and 1, and turns them into colours. The segment paints only its
 * text while the parent control paints the fill beneath it, so each animation step repaints both.
 * The theme and text-size pickers only add their own segments to this base.
 */
#include "app/Views/Settings/SegmentedControls.h"

#include "app/Models/LocalizationManager.h"
#include "app/Views/DesignTokens.h"
#include "app/Views/Settings/SettingsLayout.h"
#include "core/Views/ViewAppearance.h"
#include "platform/preferences/DesktopPreferences.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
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

// From a to b by t, in premultiplied colour, so that easing from clear keeps b's hue.
QColor blend(const QColor &a, const QColor &b, double t)
{
    // The ends return the inputs unchanged, so a finished animation shows the exact colour.
    if (t <= 0)
        return a;
    if (t >= 1)
        return b;
    const double alpha = a.alphaF() + (b.alphaF() - a.alphaF()) * t;
    // Both colours are clear here; returning now avoids a division by zero below.
    if (alpha <= 0)
        return QColor(Qt::transparent);
    // Weights each channel by its alpha, then divides by the blended alpha. Halfway from clear
    // (black at alpha 0) to white at 0.08, alpha is 0.04 and the channel is 0.08 * 0.5 / 0.04 = 1:
    // still white, where a plain mix would give grey. The clamp absorbs rounding.
    const auto channel = [&](double ca, double cb) {
        return std::clamp((ca * a.alphaF() + (cb * b.alphaF() - ca * a.alphaF()) * t) / alpha, 0.0, 1.0);
    };
    return QColor::fromRgbF(float(channel(a.redF(), b.redF())), float(channel(a.greenF(), b.greenF())),
                            float(channel(a.blueF(), b.blueF())), float(alpha));
}

} // namespace

ChoiceSegment::ChoiceSegment(Kind kind, const QString &tag, double fontSize, QWidget *parent)
    : QAbstractButton(parent)
    , m_kind(kind)
    , m_tag(tag)
    , m_fontSize(fontSize)
    , m_selectionAnimation(makeAnimation(150, &m_selectedProgress))
    , m_hoverAnimation(makeAnimation(120, &m_hoveredProgress))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    refreshFont();
    // Text-size segments stretch to share the control's width; theme segments stay as wide as
    // their padded text.
    if (kind == Kind::textSize)
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    else
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// `progress` must point to a member of this segment, as the connection writes through it for as
// long as the animation lives. The animation is a child of the segment and is deleted with it.
QVariantAnimation *ChoiceSegment::makeAnimation(int milliseconds, double *progress)
{
    auto *animation = new QVariantAnimation(this);
    animation->setDuration(milliseconds);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, progress](const QVariant &value) {
        *progress = value.toDouble();
        // The control paints the fill.
        if (parentWidget())
            parentWidget()->update();
        update();
    });
    return animation;
}

void ChoiceSegment::ease(QVariantAnimation *animation, double *progress, bool on)
{
    // Stopped first, so that a run still in progress cannot write over the value set below.
    animation->stop();
    const double target = on ? 1 : 0;
    // Before it is shown (the state it is built in) and under reduce motion: at once.
    if (!isVisible() || (m_preferences && m_preferences->reduceMotion()) || *progress == target) {
        *progress = target;
        if (parentWidget())
            parentWidget()->update();
        update();
        return;
    }
    // Starts from the current progress, not from the opposite end, so a reversal midway does not
    // jump. If the pointer leaves at 0.4, the hover fill eases from 0.4 to 0, over the full
    // duration.
    animation->setStartValue(*progress);
    animation->setEndValue(target);
    animation->start();
}

void ChoiceSegment::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    // Set before refreshFont, which picks the weight from it.
    m_selected = selected;
    refreshFont();
    ease(m_selectionAnimation, &m_selectedProgress, selected);
}

void ChoiceSegment::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    ease(m_hoverAnimation, &m_hoveredProgress, hovered);
}

void ChoiceSegment::refreshFont()
{
    setFont(SettingsLayout::font(m_fontSize, m_selected ? QFont::DemiBold : QFont::Medium));
    updateGeometry();
}

// Works in two layers: hover eases from clear to the hover fill, then selection eases from that
// result to the selected fill. At full selection the hover fill has no effect.
QColor ChoiceSegment::fillColor() const
{
    QColor selected;
    if (m_kind == Kind::theme) {
        selected = DesignTokens::hudAccent().resolved(this);
    } else {
        selected = DesignTokens::hudBorder().resolved(this);
        // Scales the token's own alpha instead of replacing it: 0.5 becomes 0.45.
        selected.setAlphaF(selected.alphaF() * 0.9f);
    }
    const QColor unselected = blend(QColor(Qt::transparent), hoverFill(this), m_hoveredProgress);
    return blend(unselected, selected, m_selectedProgress);
}

QColor ChoiceSegment::textColor() const
{
    const QColor secondary = DesignTokens::hudSecondaryText().resolved(this);
    // Hovering changes the text colour in the theme picker only. For text sizes both ends of the
    // blend are the same colour.
    const QColor hovered = m_kind == Kind::theme ? DesignTokens::hudPrimaryText().resolved(this) : secondary;
    const QColor selected = m_kind == Kind::theme ? QColor(Qt::white) : DesignTokens::hudPrimaryText().resolved(this);
    return blend(blend(secondary, hovered, m_hoveredProgress), selected, m_selectedProgress);
}

QSize ChoiceSegment::sizeHint() const
{
    // Measured in the semibold weight, so a segment keeps its size when it becomes selected.
    const QFontMetricsF metrics(SettingsLayout::font(m_fontSize, QFont::DemiBold), this);
    // Text-size segments need no side padding because stretching gives them their width. A theme
    // label 40.2 wide gives 40.2 + 28 = 68.2, rounded up to 69 so the text is not cut.
    const double horizontal = m_kind == Kind::theme ? 14 : 0;
    const double vertical = m_kind == Kind::theme ? 6 : 7;
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()) + 2 * horizontal)),
                 int(std::ceil(metrics.height() + 2 * vertical)));
}

void ChoiceSegment::paintEvent(QPaintEvent *)
{
    // Paints no background: the parent has already drawn this segment's fill, and it shows through
    // behind the text.
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(textColor());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void ChoiceSegment::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void ChoiceSegment::leaveEvent(QEvent *event)
{
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

SegmentSeparator::SegmentSeparator(int dividerHeight, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(1, dividerHeight);
    // Mouse events over the line go to the control beneath, not to this widget.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SegmentSeparator::setDivider(bool divider)
{
    m_divider = divider;
    update();
}

void SegmentSeparator::paintEvent(QPaintEvent *)
{
    // The widget keeps its 1-point width when the line is off, so segments do not shift as the
    // selection moves.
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
    // Each segment but the first is preceded by a separator, so separator i stands between
    // segments i and i + 1. refresh indexes the two lists by this rule.
    if (!m_segments.isEmpty()) {
        auto *separator = new SegmentSeparator(dividerHeight);
        m_separators.append(separator);
        m_row->addWidget(separator, 0, Qt::AlignVCenter);
    }
    auto *segment = new ChoiceSegment(m_kind, tag, fontSize);
    segment->setText(label);
    m_segments.append(segment);
    m_row->addWidget(segment, m_kind == ChoiceSegment::Kind::textSize ? 1 : 0);
    // The order matters: the callback runs once the new tag has been written, and refresh then
    // reads the binding, so the display follows the stored value and not the click.
    connect(segment, &QAbstractButton::clicked, this, [this, tag] {
        m_selection.set(tag);
        if (m_onChange)
            m_onChange();
        refresh();
    });
    // A segment just added is not visible yet, so if its tag is the current one it takes the
    // selected look without an animation.
    refresh();
}

// Returns the first segment with the tag, or null when there is none.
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
    // If no tag equals the stored value, no segment is selected and every divider is drawn. With
    // three segments, selecting the first hides only the first divider; selecting the middle one
    // hides both.
    const QString selection = m_selection.get();
    for (ChoiceSegment *segment : m_segments)
        segment->setSelected(segment->tag() == selection);
    // No divider touches the selected segment: beside it stands a 1-point gap.
    for (qsizetype i = 0; i < m_separators.size(); ++i)
        m_separators[i]->setDivider(m_segments[i]->tag() != selection && m_segments[i + 1]->tag() != selection);
    update();
}

void SegmentedChoiceControl::setPreferences(const DesktopPreferences *preferences)
{
    // Reaches only segments already added, so call it after the last addSegment.
    for (ChoiceSegment *segment : m_segments)
        segment->setPreferences(preferences);
}

void SegmentedChoiceControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    // The half-point inset centres the 1-point outline inside the widget's edge, so its outer half
    // is not cut off.
    track.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), trackRadius, trackRadius);
    painter.fillPath(track, DesignTokens::hudSurface().resolved(this));
    // The first and last fills follow the rounded corners.
    painter.save();
    painter.setClipPath(track);
    // Segments are direct children, so their geometry is already in this control's coordinates.
    for (ChoiceSegment *segment : m_segments) {
        const QColor fill = segment->fillColor();
        if (fill.alpha() > 0)
            painter.fillRect(segment->geometry(), fill);
    }
    // Drops the clip before the outline is drawn; with it, the outer half of the stroke would be
    // lost. The outline comes last so that no fill covers it.
    painter.restore();
    painter.setPen(QPen(DesignTokens::hudBorder().resolved(this), 1));
    painter.drawPath(track);
}

ThemeSegmentedControl::ThemeSegmentedControl(StringBinding selection, std::function<void()> onChange, QWidget *parent)
    : SegmentedChoiceControl(ChoiceSegment::Kind::theme, std::move(selection), std::move(onChange), parent)
{
    // The first argument is the tag written to the binding and compared in refresh; the second is
    // only the label shown.
    addSegment(QStringLiteral("system"), L10n(QStringLiteral("settings.appearance.system"), QStringLiteral("System")),
               labelSize, 18);
    addSegment(QStringLiteral("light"), QStringLiteral("Light"), labelSize, 18);
    addSegment(QStringLiteral("dark"), QStringLiteral("Dark"), labelSize, 18);
}

const QList<TextSizeOption> &textSizeOptions()
{
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference.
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
    // Each label is drawn at its own option's font size, so the row previews the choices. The base
    // gets no callback here: a click writes the binding and refreshes.
    for (const TextSizeOption &option : textSizeOptions())
        addSegment(option.id, option.label, option.fontSize, 20);
}

} // namespace vanto
