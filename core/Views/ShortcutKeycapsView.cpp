/*
 * Draws a shortcut as a row of key caps and, when the row has an action, answers hovering with a
 * glow, a wave of presses from cap to cap and a hint bubble. Hover changes arrive in setHovered(),
 * which starts animations that store only their end values, start time and duration; each paint
 * works out the current value from m_clock. requestFrame() repaints and schedules itself as long
 * as one of them runs. Press steps wait in m_scheduler with a generation number, so those of a
 * stopped wave do nothing. Child buttons that paint nothing take the clicks.
 */
#include "core/Views/ShortcutKeycapsView.h"

#include "base/Clock.h"
#include "base/DelayedWorkItem.h"
#include "base/Scheduler.h"
#include "core/Views/TooltipAnchor.h"
#include "core/Views/TooltipHost.h"
#include "core/Views/ViewAppearance.h"
#include "platform/preferences/DesktopPreferences.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vanto {

namespace {

using namespace std::chrono_literals;

constexpr TimingCurve pressCurve{0.2, 0.8, 0.2, 1.0};
constexpr double hoverDuration = 0.16;
constexpr double stopDuration = 0.12;
constexpr auto frameInterval = 16ms;
constexpr double capCornerRadius = 7;
constexpr double belowPadding = 2;

// The press wave of one cap: the wait before each step (the first waits for the cap's turn
// instead, capStagger per cap) and how long its new phase is animated.
struct PressStep {
    std::chrono::milliseconds wait;
    ShortcutKeycapsView::KeyPressPhase phase;
    double duration;
};
// Cap 2 is pressed at 200 ms, settles at 361 and goes idle at 499. The 161 ms let the 160 ms press
// finish; 138 ms cuts the 140 ms settling slightly short, which does not jump because setPhase()
// starts from the current value.
constexpr PressStep pressSteps[] = {
    {0ms, ShortcutKeycapsView::KeyPressPhase::pressed, 0.16}, // the wait is the cap's turn
    {161ms, ShortcutKeycapsView::KeyPressPhase::settled, 0.14},
    {138ms, ShortcutKeycapsView::KeyPressPhase::idle, 0.16},
};
constexpr auto capStagger = 100ms;

double phaseOffset(ShortcutKeycapsView::KeyPressPhase phase)
{
    switch (phase) {
    case ShortcutKeycapsView::KeyPressPhase::pressed:
        return 4;
    case ShortcutKeycapsView::KeyPressPhase::settled:
        return 1;
    case ShortcutKeycapsView::KeyPressPhase::idle:
        break;
    }
    return 0;
}

double phaseScale(ShortcutKeycapsView::KeyPressPhase phase)
{
    switch (phase) {
    case ShortcutKeycapsView::KeyPressPhase::pressed:
        return 0.97;
    case ShortcutKeycapsView::KeyPressPhase::settled:
        return 0.99;
    case ShortcutKeycapsView::KeyPressPhase::idle:
        break;
    }
    return 1.0;
}

// Multiplies the colour's own alpha rather than replacing it: 0.5 with 0.14 gives 0.07.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

QColor mix(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

} // namespace

// A cap as a button for clicks and assistive technologies; the row draws it.
class ShortcutKeycapsView::CapButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    // Must be overridden, as the base function is pure virtual. It stays empty so that the caps
    // can be drawn with the row's scale and press, which the button's geometry does not follow.
    void paintEvent(QPaintEvent *) override {}
};

// The small bubble with the action's description, laid over the row's top centre in the window.
class ShortcutKeycapsView::HintBubble : public QWidget {
public:
    HintBubble(QWidget *window)
        : QWidget(window)
    {
        // Without this the bubble could take the pointer from the row below it and end the hover
        // that shows it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(QString());
        setFocusPolicy(Qt::NoFocus);
        // An explicit hide keeps the bubble hidden when the window itself is shown; syncBubble()
        // decides when it appears.
        hide();
    }

    void configure(const QString &text, const ClipboardGuidanceStyle &style)
    {
        m_text = text;
        m_style = style;
        QFont font = style.font(11, QFont::Medium);
        setFont(font);
        const QFontMetricsF metrics(font);
        // Room for the shadow below and to the sides.
        resize(int(std::ceil(metrics.horizontalAdvance(text) + 20 + 8)), int(std::ceil(metrics.height() + 12 + 8)));
        update();
    }

    void setOpacity(double opacity)
    {
        if (opacity == m_opacity)
            return;
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(m_opacity);
        // The margins match the 8s that configure() adds, 4 + 4 across and 2 + 6 down, which
        // leaves the text 10 on each side and 6 above and below.
        const QRectF box = QRectF(rect()).adjusted(4, 2, -4, -6);
        QPainterPath outline;
        outline.addRoundedRect(box, 7, 7);
        // A soft shadow 2 points down: a few widening layers stand in for the blur.
        for (double spread = 4; spread >= 1; spread -= 1) {
            QPainterPath shadow;
            shadow.addRoundedRect(box.adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2).translated(0, 2),
                                  7 + spread / 2, 7 + spread / 2);
            // Four layers of 0.045 overlap to about 0.17 near the box and thin out to 0.045 at the
            // rim.
            painter.fillPath(shadow, QColor::fromRgbF(0, 0, 0, float(0.18 / 4)));
        }
        painter.fillPath(outline, m_style.surface.resolved(this));
        painter.strokePath(outline, QPen(withAlpha(m_style.hoverAccent.resolved(this), 0.45), 1));
        painter.setPen(m_style.primary.resolved(this));
        painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, m_text);
    }

private:
    QString m_text;
    ClipboardGuidanceStyle m_style{{}, {}, {}, {}, {}, 0};
    double m_opacity = 0;
};

double ShortcutKeycapsView::Animation::valueAt(const QDateTime &now) const
{
    // A zero duration or missing start means the end value at once; reduced motion relies on this.
    if (!(duration > 0) || !start.isValid())
        return to;
    const double elapsed = double(start.msecsTo(now)) / 1000.0;
    return from + (to - from) * curve.value(elapsed / duration);
}

bool ShortcutKeycapsView::Animation::isRunning(const QDateTime &now) const
{
    return duration > 0 && start.isValid() && double(start.msecsTo(now)) / 1000.0 < duration;
}

ShortcutKeycapsView::ShortcutKeycapsView(const QStringList &keys, const QString &accessibilityLabel,
                                         const ClipboardGuidanceStyle &style, std::optional<QString> actionTooltip,
                                         std::function<void()> onActivate, QWidget *parent)
    : QWidget(parent)
    , m_keys(keys)
    , m_accessibilityLabel(accessibilityLabel)
    , m_style(style)
    , m_actionTooltip(std::move(actionTooltip))
    , m_onActivate(std::move(onActivate))
    , m_clock(&Clock::system())
    , m_scheduler(&Scheduler::mainQueue())
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(accessibilityLabel);
    rebuildButtons();
    updateTooltip();
}

ShortcutKeycapsView::~ShortcutKeycapsView()
{
    if (m_frame)
        m_frame->cancel();
    // The bubble's parent is the window, so deleting the row would otherwise leave it there.
    delete m_bubble;
}

// Only pointers are kept, so both objects must outlive the row. Animations under way hold start
// times of the former clock, so set the timing before the row is hovered.
void ShortcutKeycapsView::setTiming(Clock &clock, Scheduler &scheduler)
{
    m_clock = &clock;
    m_scheduler = &scheduler;
}

void ShortcutKeycapsView::setPreferences(DesktopPreferences *preferences)
{
    if (m_preferences)
        disconnect(m_preferences, nullptr, this, nullptr);
    m_preferences = preferences;
    if (preferences)
        connect(preferences, &DesktopPreferences::reduceMotionChanged, this, &ShortcutKeycapsView::reduceMotionChanged);
}

bool ShortcutKeycapsView::reduceMotion() const
{
    return m_preferences && m_preferences->reduceMotion();
}

void ShortcutKeycapsView::setKeys(const QStringList &keys)
{
    m_keys = keys;
    rebuildButtons();
    updateGeometry();
    update();
    // The wave starts over because phases and motions are kept by cap index, which now means other
    // keys.
    if (m_isHovered && !reduceMotion())
        startPressSequence();
    else
        stopPressSequence();
}

void ShortcutKeycapsView::setStyle(const ClipboardGuidanceStyle &style)
{
    m_style = style;
    rebuildButtons();
    updateGeometry();
    updateBubble();
    update();
}

double ShortcutKeycapsView::capSize() const
{
    // An offset of 3 gives 38; negative offsets keep 32.
    return 32 + 2 * std::max(0.0, m_style.fontScaleOffset);
}

QStringList ShortcutKeycapsView::labelFontFamilies()
{
    // The desktop's font first; DejaVu holds ⌃ ⌥ ⇧ ⌘ where it does not.
    return {QFont().family(), QStringLiteral("DejaVu Sans")};
}

QFont ShortcutKeycapsView::labelFont() const
{
    QFont font;
    font.setFamilies(labelFontFamilies());
    font.setWeight(QFont::Medium);
    // Offset 0: min(17.92, 18) rounds to 18. Offset 3: min(21.28, 21) gives 21. Offset -4: the cap
    // stays 32 but the label falls to 14. At least 1, since Qt refuses a pixel size of 0.
    font.setPixelSize(std::max(1, int(std::lround(std::min(0.56 * capSize(), m_style.fontScaleOffset + 18)))));
    return font;
}

ShortcutKeycapsView::KeyPressPhase ShortcutKeycapsView::phase(int index) const
{
    const auto found = m_pressPhases.find(index);
    return found == m_pressPhases.end() ? KeyPressPhase::idle : found->second;
}

bool ShortcutKeycapsView::isHintBubbleVisible() const
{
    // With a tooltip host found, the bubble stays away, since updateTooltip() has attached the
    // same text as a tooltip.
    return m_isHovered && m_actionTooltip && !m_actionTooltip->isEmpty() && !TooltipHost::resolve(this).host;
}

double ShortcutKeycapsView::hintBubbleOpacity() const
{
    return m_bubbleFade.valueAt(m_clock->now());
}

QRectF ShortcutKeycapsView::capRect(int index) const
{
    const double side = capSize();
    return QRectF(overflow + index * (side + capSpacing), overflow, side, side);
}

double ShortcutKeycapsView::capOffset(int index) const
{
    const auto found = m_motions.find(index);
    // A motion takes precedence over the phase, because stopPressSequence() clears the phases
    // while the motions still ease back.
    return found == m_motions.end() ? phaseOffset(phase(index)) : found->second.offset.valueAt(m_clock->now());
}

double ShortcutKeycapsView::capScale(int index) const
{
    const auto found = m_motions.find(index);
    return found == m_motions.end() ? phaseScale(phase(index)) : found->second.scale.valueAt(m_clock->now());
}

double ShortcutKeycapsView::rowScale() const
{
    return 1.0 + 0.05 * m_hover.valueAt(m_clock->now());
}

std::vector<QWidget *> ShortcutKeycapsView::capButtons() const
{
    return {m_buttons.begin(), m_buttons.end()};
}

QSize ShortcutKeycapsView::sizeHint() const
{
    const double side = capSize();
    const int count = int(m_keys.size());
    const double caps = count > 0 ? count * side + (count - 1) * capSpacing : 0;
    return QSize(int(std::ceil(caps + 2 * overflow)), int(std::ceil(side + belowPadding + 2 * overflow)));
}

// Moving onto a cap's button sends no leave event to the row, since the buttons are its children.
void ShortcutKeycapsView::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void ShortcutKeycapsView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

void ShortcutKeycapsView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The bubble belongs to the window and would stay visible after the row is hidden.
    setHovered(false);
}

void ShortcutKeycapsView::setHovered(bool inside)
{
    // Without an action the row never counts as hovered.
    const bool hovered = inside && bool(m_onActivate);
    // Leave and hide may both report the end, and a repeated report must not restart the
    // animations.
    if (hovered == m_isHovered)
        return;
    // Set first: isHintBubbleVisible() reads it in updateBubble(), and isCurrent() when the press
    // steps run.
    m_isHovered = hovered;
    animateHover(hovered);
    if (hovered && !reduceMotion())
        startPressSequence();
    else
        stopPressSequence();
    updateBubble();
}

void ShortcutKeycapsView::reduceMotionChanged(bool reduce)
{
    if (reduce)
        stopPressSequence();
    else if (m_isHovered)
        startPressSequence();
}

void ShortcutKeycapsView::animateHover(bool hovered)
{
    const QDateTime now = m_clock->now();
    const double target = hovered ? 1.0 : 0.0;
    // Starts from the value shown now, so leaving halfway through runs back from there without a
    // jump.
    m_hover = Animation{m_hover.valueAt(now), target, now, reduceMotion() ? 0.0 : hoverDuration,
                        TimingCurve::easeInOut()};
    requestFrame();
}

void ShortcutKeycapsView::startPressSequence()
{
    // The new number makes waiting steps of an earlier wave return at isCurrent().
    const int generation = ++m_pressGeneration;
    // A new start puts every cap back at once.
    m_pressPhases.clear();
    m_motions.clear();
    update();
    if (reduceMotion() || !m_onActivate || m_keys.isEmpty())
        return;
    QPointer<ShortcutKeycapsView> self(this);
    for (int index = 0; index < m_keys.size(); ++index) {
        m_scheduler->schedule(capStagger * index, [self, index, generation] {
            if (self)
                self->runPress(index, generation, 0);
        });
    }
}

void ShortcutKeycapsView::runPress(int index, int generation, int step)
{
    if (!isCurrent(generation))
        return;
    const PressStep &press = pressSteps[step];
    setPhase(index, press.phase, press.duration, pressCurve);
    if (step + 1 >= int(std::size(pressSteps)))
        return;
    QPointer<ShortcutKeycapsView> self(this);
    // Each step schedules the next only after passing the check, so a stopped wave ends at its
    // next step, and each wait counts from when the previous step ran.
    m_scheduler->schedule(pressSteps[step + 1].wait, [self, index, generation, step] {
        if (self)
            self->runPress(index, generation, step + 1);
    });
}

bool ShortcutKeycapsView::isCurrent(int generation) const
{
    return generation == m_pressGeneration && m_isHovered && !reduceMotion();
}

void ShortcutKeycapsView::stopPressSequence()
{
    // Raised even when no cap has moved yet, because first presses may still be waiting.
    ++m_pressGeneration;
    if (m_pressPhases.empty())
        return;
    // The indexes are copied because setPhase() writes to m_pressPhases, the map being walked.
    const std::vector<int> moved = [this] {
        std::vector<int> indexes;
        for (const auto &[index, phase] : m_pressPhases)
            indexes.push_back(index);
        return indexes;
    }();
    for (int index : moved)
        setPhase(index, KeyPressPhase::idle, reduceMotion() ? 0.0 : stopDuration, TimingCurve::easeOut());
    // Only the phases go; m_motions stays so that the caps finish easing back to rest.
    m_pressPhases.clear();
}

void ShortcutKeycapsView::setPhase(int index, KeyPressPhase phase, double duration, TimingCurve curve)
{
    const QDateTime now = m_clock->now();
    const double animated = reduceMotion() ? 0.0 : duration;
    CapMotion motion;
    // capOffset() and capScale() read m_motions, so the current values are taken before the entry
    // is overwritten below.
    motion.offset = Animation{capOffset(index), phaseOffset(phase), now, animated, curve};
    motion.scale = Animation{capScale(index), phaseScale(phase), now, animated, curve};
    m_motions[index] = motion;
    m_pressPhases[index] = phase;
    requestFrame();
}

void ShortcutKeycapsView::requestFrame()
{
    update();
    syncBubble();
    const QDateTime now = m_clock->now();
    bool running = m_hover.isRunning(now) || m_bubbleFade.isRunning(now);
    // Offset stands for scale too, as setPhase() gives both the same start and duration.
    for (const auto &[index, motion] : m_motions)
        running = running || motion.offset.isRunning(now);
    // The call after the last animation ends has already repainted with the end values, so nothing
    // more is scheduled. A frame still waiting is kept, so only one chain of frames runs however
    // many animations start.
    if (!running || (m_frame && !m_frame->isCancelled() && !m_frame->hasRun()))
        return;
    QPointer<ShortcutKeycapsView> self(this);
    m_frame = m_scheduler->schedule(frameInterval, [self] {
        if (!self)
            return;
        // Dropped before the call, so the check there does not mistake this item for one still
        // waiting.
        self->m_frame.reset();
        self->requestFrame();
    });
}

void ShortcutKeycapsView::rebuildButtons()
{
    for (CapButton *button : m_buttons)
        delete button;
    m_buttons.clear();
    if (!m_onActivate)
        return;
    const QString hint = m_actionTooltip.value_or(m_accessibilityLabel);
    for (int index = 0; index < m_keys.size(); ++index) {
        auto *button = new CapButton(this);
        button->setText(m_keys[index]);
        button->setAccessibleName(m_keys[index]);
        button->setAccessibleDescription(hint);
        button->setFocusPolicy(Qt::NoFocus);
        button->setGeometry(capRect(index).toAlignedRect());
        connect(button, &QAbstractButton::clicked, this, [this] {
            if (m_onActivate)
                m_onActivate();
        });
        button->show();
        m_buttons.push_back(button);
    }
}

void ShortcutKeycapsView::updateTooltip()
{
    TooltipAttachment attachment;
    attachment.tooltip = TooltipContent(m_actionTooltip.value_or(QString()));
    // Where no tooltip host is found, the row's own bubble shows the text instead.
    attachment.nativeFallback = false;
    corvoTooltip(this, attachment);
}

void ShortcutKeycapsView::updateBubble()
{
    const bool visible = isHintBubbleVisible();
    const QDateTime now = m_clock->now();
    // The target value tells what was last asked for, so calls from moves and resizes do not
    // restart a fade under way.
    if (visible != (m_bubbleFade.to > 0)) {
        m_bubbleFade = Animation{m_bubbleFade.valueAt(now), visible ? 1.0 : 0.0, now,
                                 reduceMotion() ? 0.0 : hoverDuration, TimingCurve::easeInOut()};
        requestFrame();
    }
    if (!visible)
        return;
    // The row may have moved to another window, where the old bubble would not show.
    if (!m_bubble || m_bubble->parentWidget() != window()) {
        delete m_bubble;
        m_bubble = new HintBubble(window());
    }
    static_cast<HintBubble *>(m_bubble.data())->configure(*m_actionTooltip, m_style);
    // Centred over the row's top edge, 38 points up, above the caps.
    const QPoint topCentre = mapTo(window(), QPoint(width() / 2, overflow));
    m_bubble->move(topCentre.x() - m_bubble->width() / 2, topCentre.y() - 38 - m_bubble->height() / 2);
    // Needed with reduced motion: the opacity is 1 at once and no further frame is scheduled, and
    // the bubble may not have existed when requestFrame() ran above.
    syncBubble();
}

void ShortcutKeycapsView::syncBubble()
{
    if (!m_bubble)
        return;
    const double opacity = hintBubbleOpacity();
    static_cast<HintBubble *>(m_bubble.data())->setOpacity(opacity);
    if (opacity > 0 && !m_bubble->isVisible()) {
        m_bubble->raise();
        m_bubble->show();
    } else if (opacity <= 0 && m_bubble->isVisible()) {
        m_bubble->hide();
    }
}

void ShortcutKeycapsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateBubble();
}

// The bubble is no child of the row and has to be moved after it.
void ShortcutKeycapsView::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    updateBubble();
}

void ShortcutKeycapsView::paintCap(QPainter &painter, int index, double hover)
{
    const bool dark = ViewAppearance::isDark(this);
    const QRectF cap = capRect(index);
    painter.save();
    // The press: down and shrunk around the cap's centre.
    const double scale = capScale(index);
    // Moved before scaling, so the cap's own scale does not shrink the offset.
    painter.translate(cap.center() + QPointF(0, capOffset(index)));
    painter.scale(scale, scale);
    painter.translate(-cap.center());

    QPainterPath outline;
    outline.addRoundedRect(cap, capCornerRadius, capCornerRadius);
    const QColor hoverAccent = m_style.hoverAccent.resolved(this);
    // Glow while hovered.
    if (hover > 0) {
        // Rings of 7, 5, 3 and 1 pixels at 0.06 each when fully hovered; they overlap, so with an
        // opaque accent the glow rises to about 0.22 next to the cap.
        for (int ring = 7; ring >= 1; ring -= 2) {
            QPainterPath glow;
            glow.addRoundedRect(cap.adjusted(-ring, -ring, ring, ring), capCornerRadius + ring, capCornerRadius + ring);
            painter.fillPath(glow, withAlpha(hoverAccent, 0.24 * hover / 4));
        }
    }
    // Depth: a hard shadow 3 points down, 1 point while hovered.
    const double depth = 3 - 2 * hover;
    painter.fillPath(outline.translated(0, depth), QColor::fromRgbF(0, 0, 0, dark ? 0.34f : 0.15f));
    // At full hover the fill is the accent at 0.14 of its alpha, so the glow layers under the cap
    // show through.
    painter.fillPath(outline, mix(m_style.surface.resolved(this), withAlpha(hoverAccent, 0.14), hover));
    painter.strokePath(outline, QPen(mix(m_style.border.resolved(this), hoverAccent, hover), 1 + 0.5 * hover));
    QPainterPath rim;
    rim.addRoundedRect(cap.adjusted(1, 1, -1, -1), capCornerRadius - 1, capCornerRadius - 1);
    painter.strokePath(rim, QPen(QColor::fromRgbF(1, 1, 1, dark ? 0.08f : 0.7f), 1));

    // The label, one line, shrinking to at most half its size to fit the inner square.
    const QRectF label = cap.adjusted(3, 3, -3, -3);
    QFont font = labelFont();
    const double natural = QFontMetricsF(font).horizontalAdvance(m_keys[index]);
    // In a 32 cap the label has 26: text 40 wide at 18 pixels gets 18 * 0.65 = 11.7, so 11; text
    // 80 wide stops at half, 9.
    if (natural > label.width() && natural > 0)
        font.setPixelSize(std::max(1, int(std::floor(font.pixelSize() * std::max(0.5, label.width() / natural)))));
    painter.setFont(font);
    painter.setPen(m_style.primary.resolved(this));
    painter.drawText(label, Qt::AlignCenter | Qt::TextSingleLine, m_keys[index]);
    painter.restore();
}

void ShortcutKeycapsView::paintEvent(QPaintEvent *)
{
    if (m_keys.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double hover = m_hover.valueAt(m_clock->now());
    // The centre of the caps, not of the widget, whose height includes belowPadding; otherwise
    // scaling would shift the row.
    const QPointF centre = QRectF(capRect(0).topLeft(), capRect(int(m_keys.size()) - 1).bottomRight()).center();
    const double scale = rowScale();
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
    for (int index = 0; index < m_keys.size(); ++index)
        paintCap(painter, index, hover);
}

} // namespace vanto
