/*
 * Draws a two-way switch as two buttons without a background, laid over capsules that their parent
 * paints. The segments pass clicks, arrow keys, hover and focus to the selector, which writes the
 * choice to the setting and then reads it back. The setting stays the one source of the selection,
 * so a change made elsewhere takes the same way through followSelection. That method either slides
 * the accent capsule or moves it at once.
 */
#include "app/Views/Settings/MenuBarClickSelector.h"

#include "app/Models/LocalizationManager.h"
#include "app/Views/DesignTokens.h"
#include "app/Views/Settings/SettingsLayout.h"
#include "platform/preferences/DesktopPreferences.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace vanto {

namespace {

// Maps an action to the 0-to-1 scale that segmentCapsule turns into a rectangle; values in between
// occur only during a slide.
double positionOf(MenuBarClickAction action)
{
    return action == MenuBarClickAction::showMenu ? 0.0 : 1.0;
}

// Half the height as the corner radius rounds the ends fully: a rectangle 28 high gets a radius of
// 14.
void fillCapsule(QPainter &painter, const QRectF &rect, const QColor &color)
{
    const double radius = rect.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(rect, radius, radius);
}

} // namespace

// The selector is both the Qt parent and the receiver of the segment's reports, held by reference,
// so it must outlive the segment.
MenuBarClickSegment::MenuBarClickSegment(MenuBarClickAction action, const QString &title, double fontScaleOffset,
                                         MenuBarClickSelector &selector)
    : QAbstractButton(&selector)
    , m_action(action)
    , m_selector(selector)
{
    setText(title);
    setAccessibleName(title);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFont(SettingsLayout::font(12.5 + fontScaleOffset, QFont::Medium));
    // Equal shares of the row; a title that does not fit is cut, never wrapped.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        m_selector.choose(m_action);
        setFocus(Qt::MouseFocusReason);
    });
}

bool MenuBarClickSegment::isSelected() const
{
    return m_selector.selection() == m_action;
}

// Measured in the heavier weight of a selected title, so the hint stays the same when the
// selection moves. The added 20 and 14 are the margins paintEvent leaves, 10 on each side and 7
// above and below: a title 90 wide and 17 high asks for 110 by 31.
QSize MenuBarClickSegment::sizeHint() const
{
    QFont bold = font();
    bold.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(bold);
    return QSize(metrics.horizontalAdvance(text()) + 20, metrics.height() + 14);
}

// A width of 20 is the side margins alone, so the row may shrink until titles are cut; the height
// never goes below the hint.
QSize MenuBarClickSegment::minimumSizeHint() const
{
    return QSize(20, sizeHint().height());
}

void MenuBarClickSegment::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool selected = isSelected();
    QFont face = font();
    face.setWeight(selected ? QFont::DemiBold : QFont::Medium);
    painter.setFont(face);
    painter.setPen(selected ? QColor(Qt::white) : DesignTokens::hudPrimaryText().resolved(this));
    const QRect area = rect().adjusted(10, 7, -10, -7);
    // The cut is measured with the weight being drawn, because the widget's own font is always the
    // medium one.
    painter.drawText(area, Qt::AlignCenter, QFontMetrics(face).elidedText(text(), Qt::ElideRight, area.width()));
}

void MenuBarClickSegment::enterEvent(QEnterEvent *event)
{
    m_selector.setHovered(m_action, true);
    QAbstractButton::enterEvent(event);
}

void MenuBarClickSegment::leaveEvent(QEvent *event)
{
    m_selector.setHovered(m_action, false);
    QAbstractButton::leaveEvent(event);
}

void MenuBarClickSegment::focusInEvent(QFocusEvent *event)
{
    m_selector.setFocused(m_action, true);
    QAbstractButton::focusInEvent(event);
}

void MenuBarClickSegment::focusOutEvent(QFocusEvent *event)
{
    m_selector.setFocused(m_action, false);
    QAbstractButton::focusOutEvent(event);
}

// Left and Right each name a segment instead of stepping, so Left on the first one chooses it
// again and nothing wraps round. The focus goes along with the choice, which lets the next arrow
// key reach the segment now selected.
void MenuBarClickSegment::keyPressEvent(QKeyEvent *event)
{
    const auto move = [this](MenuBarClickAction action) {
        m_selector.choose(action);
        m_selector.segment(action)->setFocus(Qt::OtherFocusReason);
    };
    switch (event->key()) {
    case Qt::Key_Left:
        move(MenuBarClickAction::showMenu);
        return;
    case Qt::Key_Right:
        move(MenuBarClickAction::openClipboardHistory);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Taken, so that they never move the focus out of the control.
        return;
    default:
        QAbstractButton::keyPressEvent(event);
    }
}

// The shown selection and the capsule's position both start from the setting, in that order of
// declaration. The followSelection call at the end therefore finds no difference and starts no
// slide; it just checks the right segment.
MenuBarClickSelector::MenuBarClickSelector(AppSettings &settings, double fontScaleOffset,
                                           const DesktopPreferences *preferences, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_preferences(preferences)
    , m_showMenu(new MenuBarClickSegment(
          MenuBarClickAction::showMenu,
          L10n(QStringLiteral("settings.general.left_click_menu"), QStringLiteral("Show Menu")), fontScaleOffset, *this))
    , m_openHistory(new MenuBarClickSegment(
          MenuBarClickAction::openClipboardHistory,
          L10n(QStringLiteral("settings.general.left_click_history"), QStringLiteral("Open Clipboard History")),
          fontScaleOffset, *this))
    , m_shownSelection(settings.menuBarLeftClickAction())
    , m_position(positionOf(m_shownSelection))
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("menuBarClickSelector"));
    setAccessibleName(L10n(QStringLiteral("settings.general.left_click_action"), QStringLiteral("Left-click action")));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    // These margins and the spacing, 4 each, are repeated as numbers in segmentCapsule; change
    // them together or the capsules no longer lie under the titles.
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);
    row->addWidget(m_showMenu, 1);
    row->addWidget(m_openHistory, 1);

    m_animation->setDuration(slideMs);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_position = value.toDouble();
        update();
    });
    // followSelection compares with m_shownSelection, so a signal that leaves this setting
    // unchanged starts no slide.
    connect(&m_settings, &AppSettings::changed, this, &MenuBarClickSelector::followSelection);
    followSelection();
}

MenuBarClickSelector::~MenuBarClickSelector()
{
    // Gone before the selector: closing the window moves the focus, and a segment that lost it
    // would report to a selector already half destroyed.
    delete m_showMenu;
    delete m_openHistory;
}

MenuBarClickSegment *MenuBarClickSelector::segment(MenuBarClickAction action) const
{
    return action == MenuBarClickAction::showMenu ? m_showMenu : m_openHistory;
}

void MenuBarClickSelector::choose(MenuBarClickAction action)
{
    // The selected segment again writes nothing.
    if (selection() != action)
        m_settings.setMenuBarLeftClickAction(action);
    // Needed even when nothing was written: a click on the selected segment has already toggled
    // that checkable button off, and this checks it again.
    followSelection();
}

void MenuBarClickSelector::setHovered(MenuBarClickAction action, bool inside)
{
    if (inside)
        m_hovered = action;
    // Leaving one segment for the other must not clear the other's hover.
    else if (m_hovered == action)
        m_hovered.reset();
    update();
}

// The comparison makes the order of the two reports irrelevant: when the focus moves between
// segments, the loss reported by the old one cannot clear the new one's mark.
void MenuBarClickSelector::setFocused(MenuBarClickAction action, bool focused)
{
    if (focused)
        m_focused = action;
    else if (m_focused == action)
        m_focused.reset();
    update();
}

void MenuBarClickSelector::followSelection()
{
    const MenuBarClickAction selected = selection();
    m_showMenu->setChecked(selected == MenuBarClickAction::showMenu);
    m_openHistory->setChecked(selected == MenuBarClickAction::openClipboardHistory);
    if (selected != m_shownSelection) {
        m_shownSelection = selected;
        const double target = positionOf(selected);
        // Stopping leaves m_position where the capsule was last drawn, so a change during a slide
        // starts from there: halted at 0.6, it returns from 0.6 to 0 without a jump.
        m_animation->stop();
        // A hidden selector does not animate, so it appears with the capsule already in place.
        // Missing preferences count as motion allowed.
        if (isVisible() && !(m_preferences && m_preferences->reduceMotion())) {
            m_animation->setStartValue(m_position);
            m_animation->setEndValue(target);
            m_animation->start();
        } else {
            m_position = target;
        }
    }
    update();
    m_showMenu->update();
    m_openHistory->update();
}

// Two equal shares of the row with a gap of 4 between them. For a widget 208 wide the row is 200
// and each share 98: position 0 starts at 4, position 1 at 106 and 0.5 halfway at 55.
QRectF MenuBarClickSelector::segmentCapsule(double position) const
{
    const QRectF row = QRectF(rect()).adjusted(4, 4, -4, -4);
    const double w = (row.width() - 4) * 0.5;
    return QRectF(row.left() + position * (w + 4), row.top(), w, row.height());
}

QRectF MenuBarClickSelector::selectionCapsule() const
{
    return segmentCapsule(m_position);
}

// Compares with the setting, not with the moving capsule, so a segment loses its hover capsule as
// soon as it is chosen, even while the slide still runs.
std::optional<QRectF> MenuBarClickSelector::hoverCapsule() const
{
    if (!m_hovered || *m_hovered == selection())
        return std::nullopt;
    return segmentCapsule(positionOf(*m_hovered));
}

void MenuBarClickSelector::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-unit inset centres the border's 1-wide line inside the widget's edge, so that no
    // part of it is clipped.
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor track = DesignTokens::hudHover().resolved(this);
    track.setAlphaF(track.alphaF() * 0.3f);
    fillCapsule(painter, outer, track);
    if (const std::optional<QRectF> hover = hoverCapsule())
        fillCapsule(painter, *hover, DesignTokens::hudHover().resolved(this));
    // Painted after the hover capsule, so that it covers it wherever the two overlap during a
    // slide.
    fillCapsule(painter, selectionCapsule(), DesignTokens::hudAccent().resolved(this));
    const double radius = outer.height() / 2;
    // fillCapsule leaves a solid brush and no pen behind; both are replaced here, or the outline
    // would fill the whole track.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen((m_focused ? DesignTokens::hudAccent() : DesignTokens::hudBorder()).resolved(this), 1));
    painter.drawRoundedRect(outer, radius, radius);
}

} // namespace vanto
