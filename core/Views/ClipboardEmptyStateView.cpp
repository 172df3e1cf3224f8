/*
 * Builds a centred column inside a scroll area, with an optional message strip below it, and keeps
 * its fonts, colours and spacing matched to the style and the room available. Changes of text or
 * style run through applyStyle(), which sets fonts and icon size first, then colours, then the
 * density. A resize of the scroll area or a font or style change goes straight to
 * chooseArrangement(), which measures both densities with naturalContentHeight() before settling
 * on one. Painting refreshes only the colours.
 */
#include "core/Views/ClipboardEmptyStateView.h"

#include "core/Views/SymbolImage.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace vanto {

namespace {

constexpr double iconSize = 32;

QLabel *wrappingLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Caller-supplied text is shown literally, so markup characters in it are not interpreted.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The early return matters because applyColors() runs on every paint: setting a palette schedules
// another repaint, so doing it unconditionally would keep the view painting. Only WindowText is
// compared, as both roles are written together.
void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    if (palette.color(QPalette::WindowText) == color)
        return;
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

} // namespace

ClipboardEmptyStateView::ClipboardEmptyStateView(std::optional<QString> title, const QString &message,
                                                 const ClipboardGuidanceStyle &style,
                                                 std::optional<QString> bottomMessage, QWidget *footer,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_style(style)
    , m_footer(footer)
{
    ClipboardGuidanceStyle::loadSymbols();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_area = new QScrollArea(this);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setWidgetResizable(true);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->viewport()->setAutoFillBackground(false);
    m_area->installEventFilter(this);

    m_content = new QWidget;
    m_contentLayout = new QVBoxLayout(m_content);
    // This stretch and its twin after the footer share the spare height equally, which centres the
    // column.
    m_contentLayout->addStretch(1);
    m_icon = new QLabel(m_content);
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setAccessibleName(QString());
    m_contentLayout->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_title = wrappingLabel(m_content);
    m_contentLayout->addWidget(m_title);
    m_message = wrappingLabel(m_content);
    m_contentLayout->addWidget(m_message);
    if (m_footer)
        m_contentLayout->addWidget(m_footer, 0, Qt::AlignHCenter);
    m_contentLayout->addStretch(1);
    // Hands m_content to the scroll area and turns its background fill on, so the fill can only be
    // switched off after this call.
    m_area->setWidget(m_content);
    // The scroll area fills what it holds; the list's background shows through instead.
    m_content->setAutoFillBackground(false);
    layout->addWidget(m_area, 1);

    m_bottomArea = new QWidget(this);
    auto *bottomLayout = new QVBoxLayout(m_bottomArea);
    bottomLayout->setContentsMargins(20, 12, 20, 24);
    m_bottom = wrappingLabel(m_bottomArea);
    bottomLayout->addWidget(m_bottom);
    layout->addWidget(m_bottomArea);

    setTexts(std::move(title), message, std::move(bottomMessage));
    applyStyle();
}

void ClipboardEmptyStateView::setTexts(std::optional<QString> title, const QString &message,
                                       std::optional<QString> bottomMessage)
{
    // Must be set before applyStyle(), which picks the message's font and colour from it. A
    // present but empty title still counts as a title.
    m_hasTitle = title.has_value();
    m_title->setText(title.value_or(QString()));
    m_title->setVisible(m_hasTitle);
    m_message->setText(message);
    m_bottom->setText(bottomMessage.value_or(QString()));
    m_bottomArea->setVisible(bottomMessage.has_value());
    applyStyle();
}

void ClipboardEmptyStateView::setStyle(const ClipboardGuidanceStyle &style)
{
    m_style = style;
    applyStyle();
}

void ClipboardEmptyStateView::applyStyle()
{
    m_title->setFont(m_style.font(15, QFont::DemiBold));
    // Without a title the message stands in for it.
    m_message->setFont(m_hasTitle ? m_style.font(12) : m_style.font(15, QFont::DemiBold));
    m_bottom->setFont(m_style.font(11));
    // The offset scales the icon along with the text: an offset of -2 gives 30 pixels. The floor
    // of 1 keeps the size positive, and the size must be fixed before applyColors() reads the
    // icon's width.
    const int iconSide = std::max(1, int(std::lround(iconSize + m_style.fontScaleOffset)));
    m_icon->setFixedSize(iconSide, iconSide);
    applyColors();
    chooseArrangement();
}

void ClipboardEmptyStateView::applyColors()
{
    const QColor secondary = m_style.secondary.resolved(this);
    setTextColor(m_title, m_style.primary.resolved(this));
    setTextColor(m_message, m_hasTitle ? secondary : m_style.primary.resolved(this));
    setTextColor(m_bottom, secondary);
    // The pixmap depends on colour with alpha, side and device pixel ratio; while all three are
    // unchanged it is kept, so repaints don't render it again.
    const QString iconKey = QStringLiteral("%1/%2/%3").arg(secondary.name(QColor::HexArgb)).arg(m_icon->width()).arg(devicePixelRatioF());
    if (iconKey == m_iconKey)
        return;
    m_iconKey = iconKey;
    m_icon->setPixmap(SymbolImage::pixmap(SymbolName("doc.on.clipboard"), m_icon->width(), secondary, devicePixelRatioF()));
}

void ClipboardEmptyStateView::setDensity(bool compact)
{
    m_icon->setVisible(!compact);
    m_contentLayout->setSpacing(compact ? 8 : 12);
    const int vertical = compact ? 12 : 20;
    m_contentLayout->setContentsMargins(20, vertical, 20, vertical);
    m_contentLayout->invalidate();
}

// Measures by really switching the density and then restoring it. isHidden() reads the icon's own
// flag, whereas isVisible() would also be false while a parent is not shown.
int ClipboardEmptyStateView::naturalContentHeight(bool compact, int width)
{
    const bool wasCompact = m_icon->isHidden();
    setDensity(compact);
    const int height = m_contentLayout->totalHeightForWidth(width);
    setDensity(wasCompact);
    return height;
}

void ClipboardEmptyStateView::chooseArrangement()
{
    const QSize area = m_area->size();
    Arrangement next = Arrangement::scrollingCompact;
    // With 200 pixels of height, a regular height of 230 and a compact one of 180 give compact; a
    // compact one of 210 gives scrolling.
    if (naturalContentHeight(false, area.width()) <= area.height())
        next = Arrangement::regular;
    else if (naturalContentHeight(true, area.width()) <= area.height())
        next = Arrangement::compact;
    m_arrangement = next;
    setDensity(next != Arrangement::regular);
    m_area->setVerticalScrollBarPolicy(next == Arrangement::scrollingCompact ? Qt::ScrollBarAsNeeded
                                                                           : Qt::ScrollBarAlwaysOff);
}

bool ClipboardEmptyStateView::eventFilter(QObject *watched, QEvent *event)
{
    // The area already has its new size when this event arrives, and passing the event on lets the
    // area still handle it.
    if (watched == m_area && event->type() == QEvent::Resize)
        chooseArrangement();
    return QWidget::eventFilter(watched, event);
}

void ClipboardEmptyStateView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        chooseArrangement();
}

void ClipboardEmptyStateView::paintEvent(QPaintEvent *)
{
    // Colours follow the appearance in force where the view paints.
    applyColors();
}

} // namespace vanto
