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
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Button));
    painter.setFont(m_view->rulerFont());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    const QFontMetricsF metrics(painter.font());
    const qreal thickness = m_view->rulerThickness();
    const int top = m_view->viewport()->y() - y();
    for (const CodeLineNumberLabel &label : m_view->rulerLabels()) {
        const QString number = QString::number(label.number);
        const qreal x = thickness - metrics.horizontalAdvance(number) - 9;
        painter.drawText(QPointF(x, top + label.y + metrics.ascent()), number);
    }
}

} // namespace vanto
