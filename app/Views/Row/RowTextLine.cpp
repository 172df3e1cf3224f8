/*
 * Cuts a text down to one short line and paints it. draw() passes the text through bounded()
 * before the font metrics see it, so eliding works on a few hundred UTF-16 units at most, whatever
 * the length of the input.
 */
#include "app/Views/Row/RowTextLine.h"

#include <QFontMetricsF>
#include <QPainter>

namespace vanto::RowTextLine {

namespace {

bool isRowMark(char32_t scalar)
{
    switch (QChar::category(scalar)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

} // namespace

QString bounded(QStringView text)
{
    QString line;
    // Limits the reading as well as the result: a letter followed by 5000 marks keeps only 4 of
    // them, yet reading ends at unit 3200.
    const qsizetype scanEnd = std::min(text.size(), maximumScannedUnits);
    qsizetype position = 0;
    int marks = 0;
    while (position < scanEnd && line.size() < maximumUnits) {
        const QChar first = text.at(position);
        if (first == u'\n' || first == u'\r')
            return line;
        qsizetype length = 1;
        char32_t scalar = first.unicode();
        // The partner is looked up in the full text, not up to scanEnd, so a pair lying across the
        // scan limit stays whole.
        if (first.isHighSurrogate() && position + 1 < text.size() && text.at(position + 1).isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(first, text.at(position + 1));
            length = 2;
        }
        if (isRowMark(scalar)) {
            if (++marks <= maximumMarksPerCharacter)
                line.append(text.mid(position, length));
        } else {
            marks = 0;
            line.append(text.mid(position, length));
        }
        position += length;
    }
    // Stopping right before a line break means the line is complete, so it gets no ellipsis.
    if (position < text.size()) {
        const QChar next = text.at(position);
        if (next != u'\n' && next != u'\r')
            line.append(QChar(0x2026));
    }
    return line;
}

void draw(QPainter &painter, const QRectF &box, const QString &text, const QFont &font, const QColor &color,
          Qt::Alignment horizontal)
{
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    painter.setFont(font);
    painter.setPen(color);
    const QString elided = QFontMetricsF(font).elidedText(bounded(text), Qt::ElideRight, box.width());
    painter.drawText(box, int(horizontal | Qt::AlignVCenter | Qt::TextSingleLine), elided);
    painter.restore();
}

} // namespace vanto::RowTextLine
