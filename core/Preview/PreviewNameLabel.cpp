/*
 * Breaks a name into lines and draws them itself in place of QLabel's own wrapping. Painting,
 * heightForWidth and shownLines all take their lines from linesFor, so the height a layout
 * reserves fits what is drawn at that width. Nothing is cached: text, font and margins are read
 * from the label on each call.
 */
#include "core/Preview/PreviewNameLabel.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace vanto {

// A negative limit becomes 0, which means no limit.
PreviewNameLabel::PreviewNameLabel(int maximumLines, QWidget *parent)
    : QLabel(parent)
    , m_maximumLines(std::max(0, maximumLines))
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setWordWrap(false);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QStringList PreviewNameLabel::linesFor(int width) const
{
    // Line breaks in a name would only cost lines.
    QString flat = text();
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (flat.isEmpty())
        return {};
    // A layout may ask about a width smaller than the margins, which leaves zero or less for the
    // text.
    width = std::max(1, width);
    QTextLayout layout(flat, font());
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    int lastStart = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The last permitted line is only reserved here, and its start kept, because it must take
        // all the remaining text. With a limit of 2 this happens once one line is stored; with a
        // limit of 1, at once, from offset 0.
        if (m_maximumLines > 0 && lines.size() == m_maximumLines - 1) {
            lastStart = line.textStart();
            lines << QString();
            break;
        }
        lines << flat.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    // A name that ended before the limit has fewer lines and skips this; a remainder that fits the
    // width comes back unshortened.
    if (m_maximumLines > 0 && lines.size() == m_maximumLines)
        lines.last() = fontMetrics().elidedText(flat.mid(lastStart), Qt::ElideMiddle, width);
    for (QString &line : lines) {
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
    }
    return lines;
}

QStringList PreviewNameLabel::shownLines() const
{
    return linesFor(contentsRect().width());
}

QSize PreviewNameLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const int width = fontMetrics().horizontalAdvance(text()) + 1;
    return QSize(width + margins.left() + margins.right(), heightForWidth(width + margins.left() + margins.right()));
}

QSize PreviewNameLabel::minimumSizeHint() const
{
    // A few characters; the name breaks or shortens below its full width.
    const QMargins margins = contentsMargins();
    // With an average character of 7 pixels, a name 200 wide asks for 28, and one 15 wide for 16.
    const int least = std::min(fontMetrics().horizontalAdvance(text()) + 1, 4 * fontMetrics().averageCharWidth());
    return QSize(least + margins.left() + margins.right(),
                 fontMetrics().lineSpacing() + margins.top() + margins.bottom());
}

int PreviewNameLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    // An empty name still takes the height of one line. Margins come off before breaking and go
    // back on below: three lines of 17 with margins of 2 give 55.
    const qsizetype lines = std::max<qsizetype>(1, linesFor(width - margins.left() - margins.right()).size());
    return int(lines) * fontMetrics().lineSpacing() + margins.top() + margins.bottom();
}

void PreviewNameLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    const QRect area = contentsRect();
    const QStringList lines = linesFor(area.width());
    const int lineHeight = fontMetrics().lineSpacing();
    // Two lines of 17 in an area 50 high start 8 down; lines taller than the area start at its
    // top, so the first stays visible.
    int top = area.top() + std::max(0, (area.height() - int(lines.size()) * lineHeight) / 2);
    for (const QString &line : lines) {
        painter.drawText(QRect(area.left(), top, area.width(), lineHeight), Qt::AlignHCenter | Qt::AlignVCenter, line);
        top += lineHeight;
    }
}

} // namespace vanto
