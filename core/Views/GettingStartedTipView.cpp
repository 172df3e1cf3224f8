/*
 * Shows a tip as a rounded card with a header, a message and up to three flat buttons. The
 * constructor builds the widgets once; setContent() and setStyle() store their input and end in
 * applyStyle(), which sets fonts, colours, button rows and reserved text heights in that order. A
 * resize repeats the last two steps, and each paint repeats the colours, so a change of appearance
 * takes effect with the next repaint.
 */
#include "core/Views/GettingStartedTipView.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vanto {

namespace {

constexpr int padding = 10;
constexpr int buttonSpacing = 12;
constexpr double cornerRadius = 8;

void setColor(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    QPalette palette = widget->palette();
    // applyColors() runs on each paint, and a palette change requests another repaint, so an
    // unchanged colour must leave the palette alone.
    if (palette.color(role) == color)
        return;
    palette.setColor(role, color);
    widget->setPalette(palette);
}

QLabel *wrappingLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    // Plain text keeps markup characters in the content from being interpreted as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    return label;
}

// A wrapping label as tall as the tallest of `texts` would be at `width`, wrapped as it wraps.
void reserveHeight(QLabel &label, const QStringList &texts, int width)
{
    // Reserving for the tallest candidate keeps the card from changing height as tips change. An
    // empty list, or a width of 0 or less, takes the reservation back to 0. The label's font must
    // already be set, since it is measured here.
    int tallest = 0;
    if (width > 0) {
        const QFontMetrics metrics(label.font());
        for (const QString &text : texts)
            tallest = std::max(tallest, metrics
                                            .boundingRect(QRect(0, 0, width, QWIDGETSIZE_MAX),
                                                          int(label.alignment()) | Qt::TextWordWrap, text)
                                            .height());
    }
    // Setting a minimum height triggers a new layout pass, so equal values are skipped;
    // resizeEvent() comes through here as well.
    if (label.minimumHeight() != tallest)
        label.setMinimumHeight(tallest);
}

} // namespace

GettingStartedTipView::GettingStartedTipView(const Content &content, const ClipboardGuidanceStyle &style,
                                             Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_style(style)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(6);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_icon = new QLabel(this);
    m_icon->setAlignment(Qt::AlignCenter);
    header->addWidget(m_icon, 0, Qt::AlignTop);
    m_title = wrappingLabel(this);
    header->addWidget(m_title, 1, Qt::AlignTop);
    m_progress = new QLabel(this);
    m_progress->setTextFormat(Qt::PlainText);
    header->addWidget(m_progress, 0, Qt::AlignTop);
    layout->addLayout(header);

    m_message = wrappingLabel(this);
    layout->addWidget(m_message);

    m_skip = new QPushButton(this);
    m_skip->setObjectName(QStringLiteral("skipButton"));
    m_previous = new QPushButton(this);
    m_previous->setObjectName(QStringLiteral("previousButton"));
    m_advance = new QPushButton(this);
    m_advance->setObjectName(QStringLiteral("advanceButton"));
    for (QPushButton *button : {m_skip, m_previous, m_advance}) {
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // In a QDialog, push buttons are auto-default, and Return could otherwise press one of
        // them.
        button->setAutoDefault(false);
        // Text buttons on the card: a style's grey face under the accent would leave it unreadable.
        button->setFlat(true);
    }
    // The buttons call whatever actions are current when they are clicked.
    connect(m_skip, &QPushButton::clicked, this, [this] {
        // An action may be empty; the click then does nothing.
        if (m_actions.onDismiss)
            m_actions.onDismiss();
    });
    connect(m_previous, &QPushButton::clicked, this, [this] {
        if (m_actions.onPrevious)
            m_actions.onPrevious();
    });
    connect(m_advance, &QPushButton::clicked, this, [this] {
        if (m_actions.onAdvance)
            m_actions.onAdvance();
    });
    m_buttons = new QGridLayout;
    m_buttons->setHorizontalSpacing(buttonSpacing);
    m_buttons->setVerticalSpacing(8);
    layout->addLayout(m_buttons);

    setContent(content, std::move(actions));
}

void GettingStartedTipView::setContent(const Content &content, Actions actions)
{
    m_content = content;
    m_actions = std::move(actions);
    m_title->setText(content.title);
    m_message->setText(content.message);
    m_progress->setText(content.progress);
    m_skip->setText(content.skipTitle);
    m_advance->setText(content.actionTitle);
    m_previous->setText(content.previousTitle.value_or(QString()));
    // Previous needs both a title and an action, so m_actions must already hold the new set.
    // arrangeButtons() reads this visibility later.
    m_previous->setVisible(content.previousTitle.has_value() && bool(m_actions.onPrevious));
    // The key covers colour, size and pixel ratio but not the image itself, so it is cleared to
    // force the new icon to be drawn.
    m_iconKey.clear();
    applyStyle();
}

void GettingStartedTipView::setStyle(const ClipboardGuidanceStyle &style)
{
    m_style = style;
    m_iconKey.clear();
    applyStyle();
}

// An offset of 3 gives a side of 21, while -2 leaves it at 18.
int GettingStartedTipView::iconSide() const
{
    // A negative offset never shrinks the icon.
    return int(std::lround(18 + std::max(0.0, m_style.fontScaleOffset)));
}

void GettingStartedTipView::applyStyle()
{
    // Fonts come first because the buttons' size hints and the wrapped text heights measured below
    // depend on them.
    m_title->setFont(m_style.font(12, QFont::DemiBold));
    m_progress->setFont(m_style.font(11));
    m_message->setFont(m_style.font(12));
    for (QPushButton *button : {m_skip, m_previous, m_advance})
        button->setFont(m_style.font(11));
    m_icon->setFixedSize(iconSide(), iconSide());
    applyColors();
    arrangeButtons();
    reserveTextHeights();
}

void GettingStartedTipView::applyColors()
{
    const QColor secondary = m_style.secondary.resolved(this);
    const QColor accent = m_style.accent.resolved(this);
    setColor(m_title, QPalette::WindowText, m_style.primary.resolved(this));
    setColor(m_message, QPalette::WindowText, secondary);
    setColor(m_progress, QPalette::WindowText, secondary);
    setColor(m_skip, QPalette::ButtonText, accent);
    setColor(m_advance, QPalette::ButtonText, accent);
    setColor(m_previous, QPalette::ButtonText, m_style.primary.resolved(this));

    const qreal ratio = devicePixelRatioF();
    // Identifies the tinted pixmap now in the label. Since painting comes through here, the key
    // avoids scaling and tinting the icon again for each paint.
    const QString key = QStringLiteral("%1/%2/%3").arg(accent.name(QColor::HexArgb)).arg(iconSide()).arg(ratio);
    if (key == m_iconKey)
        return;
    m_iconKey = key;
    if (m_content.icon.isNull()) {
        m_icon->clear();
        return;
    }
    // Scaled to fit the square, keeping its proportions, then painted in the accent.
    const QSize side(int(std::ceil(iconSide() * ratio)), int(std::ceil(iconSide() * ratio)));
    QImage tinted = m_content.icon.scaled(side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&tinted);
    // SourceIn keeps the icon's alpha and replaces its colours, so only the icon's shape matters.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(tinted.rect(), accent);
    painter.end();
    QPixmap pixmap = QPixmap::fromImage(tinted);
    // Makes the label treat the enlarged pixmap as its logical size, not as a bigger picture.
    pixmap.setDevicePixelRatio(ratio);
    m_icon->setPixmap(pixmap);
}

void GettingStartedTipView::arrangeButtons()
{
    // isHidden() reports the button's own flag. isVisible() would be false as long as the card is
    // not on screen, and Previous would be left out of the sum.
    const bool showsPrevious = !m_previous->isHidden();
    const int available = width() - 2 * padding;
    // One row: skip, a flexible space, previous, next, each gap 12 points.
    int oneRow = m_skip->sizeHint().width() + buttonSpacing + buttonSpacing + m_advance->sizeHint().width();
    // With widths of 40 for skip, 60 for previous and 50 for next, the row needs 40 + 12 + 12 + 50
    // = 114, plus 72 for previous, 186 in all; the card must then be at least 206 wide with its
    // padding.
    if (showsPrevious)
        oneRow += m_previous->sizeHint().width() + buttonSpacing;
    const ButtonArrangement next = oneRow <= available ? ButtonArrangement::oneRow : ButtonArrangement::twoLines;
    // The count check lets the first call place the buttons whatever m_arrangement starts as.
    // Later a change of Previous alone needs no new placement, because the grid gives hidden
    // widgets no room.
    if (next == m_arrangement && m_buttons->count() > 0)
        return;
    m_arrangement = next;
    // Taking a button out of the grid leaves it a child of the card, so it can be placed again at
    // once.
    for (QPushButton *button : {m_skip, m_previous, m_advance})
        m_buttons->removeWidget(button);
    for (int column = 0; column < 4; ++column)
        m_buttons->setColumnStretch(column, 0);
    if (next == ButtonArrangement::oneRow) {
        m_buttons->addWidget(m_skip, 0, 0, Qt::AlignVCenter);
        m_buttons->setColumnStretch(1, 1);
        m_buttons->addWidget(m_previous, 0, 2, Qt::AlignVCenter);
        m_buttons->addWidget(m_advance, 0, 3, Qt::AlignVCenter);
    } else {
        m_buttons->addWidget(m_previous, 0, 0, Qt::AlignVCenter);
        m_buttons->setColumnStretch(1, 1);
        m_buttons->addWidget(m_advance, 0, 3, Qt::AlignVCenter);
        // Skip gets a line of its own across all four columns, which leaves the first line to
        // previous and next.
        m_buttons->addWidget(m_skip, 1, 0, 1, 4, Qt::AlignLeading);
    }
}

// Depends on the labels' current fonts and widths, so it is repeated after a style change and
// after a resize.
void GettingStartedTipView::reserveTextHeights()
{
    // The message spans the card inside its padding; the title has what the header leaves it.
    reserveHeight(*m_message, m_content.reservedMessages, width() - 2 * padding);
    reserveHeight(*m_title, m_content.reservedTitles, m_title->width());
}

void GettingStartedTipView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width can change both the number of button lines and where the texts wrap.
    arrangeButtons();
    reserveTextHeights();
}

void GettingStartedTipView::paintEvent(QPaintEvent *)
{
    // The appearance or the pixel ratio may have changed since the last setStyle(); when neither
    // has, this comes down to comparisons.
    applyColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(outline, m_style.surface.resolved(this));
    // The outline is centred on the card's edge.
    painter.strokePath(outline, QPen(m_style.border.resolved(this), 1));
}

} // namespace vanto
