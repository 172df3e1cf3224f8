/*
 * Builds a centred column of symbol, host, address and hint once, in the constructor; afterwards
 * only the address is measured again. The host label exists only when PreviewLink::url accepts the
 * text, while the address is shown either way. A QTextEdit does not take its height from its text,
 * so fitAddress sets it at the end of construction and after each resize.
 */
#include "core/Preview/PreviewLinkView.h"

#include "core/Preview/PreviewFocus.h"
#include "core/Preview/PreviewLink.h"
#include "core/Preview/PreviewNameLabel.h"
#include "core/Preview/PreviewSymbols.h"
#include "core/Preview/PrimarySelectionGuard.h"
#include "core/Views/SymbolImage.h"

#include <QApplication>
#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace vanto {

namespace {

QFont systemFont(double pointSize, QFont::Weight weight = QFont::Normal)
{
    QFont font = QApplication::font();
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    return font;
}

// Labels draw with WindowText and text edits with Text, so both are set; the transparent Base lets
// the background show through the address.
void colour(QWidget *widget, const QColor &text)
{
    QPalette colours = widget->palette();
    colours.setColor(QPalette::WindowText, text);
    colours.setColor(QPalette::Text, text);
    colours.setColor(QPalette::Base, Qt::transparent);
    widget->setPalette(colours);
}

} // namespace

PreviewLinkView::PreviewLinkView(const QString &address, const QString &browserHint, const PreviewStyle &style,
                                 QWidget *parent)
    : QWidget(parent)
    , m_symbol(new QLabel(this))
    , m_address(new QTextEdit(this))
    , m_hint(new QLabel(browserHint, this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    colour(this, style.foreground);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(10);
    // Together with the equal stretch after the hint, this keeps the column in the middle of a
    // taller view.
    stack->addStretch(1);

    // The drawings must be registered before SymbolImage is asked for one.
    PreviewSymbols::load();
    const double symbolSize = style.text(30);
    m_symbol->setFont(systemFont(symbolSize));
    m_symbol->setPixmap(SymbolImage::pixmap(SymbolName("link"), symbolSize, style.accent, devicePixelRatioF()));
    m_symbol->setAlignment(Qt::AlignCenter);
    m_symbol->setAccessibleName(QString());
    stack->addWidget(m_symbol);

    if (const auto url = PreviewLink::url(address)) {
        // A long host breaks anywhere rather than widen the column.
        m_host = new PreviewNameLabel(0, this);
        m_host->setText(url->host());
        m_host->setFont(systemFont(style.text(14), QFont::DemiBold));
        colour(m_host, style.foreground);
        stack->addWidget(m_host);
    }

    // The address as stored, selectable and copyable, kept out of PRIMARY.
    m_address->setObjectName(QString::fromLatin1(PreviewFocus::inputIdentifier));
    m_address->setReadOnly(true);
    m_address->setAcceptRichText(false);
    m_address->setPlainText(address);
    m_address->setFont(systemFont(style.text(12)));
    m_address->setFrameShape(QFrame::NoFrame);
    // The address cannot scroll, so its whole text is visible only because fitAddress makes it
    // tall enough.
    m_address->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_address->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Must follow setReadOnly, which sets the interaction flags itself and would drop selection by
    // keyboard.
    m_address->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_address->document()->setDefaultTextOption(QTextOption(Qt::AlignCenter));
    m_address->document()->setDocumentMargin(0);
    m_address->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    colour(m_address, style.foreground);
    PrimarySelectionGuard::install(m_address);
    stack->addWidget(m_address);

    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setFont(systemFont(style.text(11)));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    colour(m_hint, style.secondary);
    stack->addWidget(m_hint);
    stack->addStretch(1);
    fitAddress();
}

void PreviewLinkView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitAddress();
}

void PreviewLinkView::fitAddress()
{
    // As tall as its wrapped text, like a label.
    m_address->document()->setTextWidth(m_address->viewport()->width());
    // Rounded up so that no part of the last line is cut off: a text 28.4 high gives 29 + 2 = 31.
    m_address->setFixedHeight(int(std::ceil(m_address->document()->size().height())) + 2);
}

} // namespace vanto
