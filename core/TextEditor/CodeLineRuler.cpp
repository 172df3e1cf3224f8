/*
 * Draws right-aligned line numbers in the editor's margin, taking labels, font, colours and width
 * from the text view at every paint, so no number is stored in the widget.
 */
#include "core/TextEditor/CodeLineRuler.h"

#include "core/TextEditor/CodeTextView.h"

#include <QPaintEvent>
#include <QPainter>

namespace vanto {

CodeLineRuler::CodeLineRuler(CodeTextView *view)
    : QWidget(view)
    , m_view(view)
{
}

void CodeLineRuler::paintEvent(QPaintEvent *event)
{
    // The editor's colours, which follow the theme, rather than the desktop's button colour.
    const QPalette colours = m_view->palette();
    QPainter painter(this);
    painter.fillRect(event->rect(), colours.color(QPalette::Base));
    painter.setFont(m_view->rulerFont());
    painter.setPen(colours.color(QPalette::PlaceholderText));
    const QFontMetricsF metrics(painter.font());
    const qreal thickness = m_view->rulerThickness();
    // Labels count from the viewport's top and the painter from the ruler's; both are children of
    // the view, so this difference converts between them.
    const int top = m_view->viewport()->y() - y();
    for (const CodeLineNumberLabel &label : m_view->rulerLabels()) {
        const QString number = QString::number(label.number);
        // Wider numbers start further left, so that all end 9 units short of the thickness.
        const qreal x = thickness - metrics.horizontalAdvance(number) - 9;
        painter.drawText(QPointF(x, top + label.y + metrics.ascent()), number);
    }
}

} // namespace vanto
