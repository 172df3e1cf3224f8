#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringView>

class QPainter;

namespace vanto {

// One line of a history row. A row shows a few dozen characters, so whatever a text holds (a
// line of megabytes, thousands of marks stacked on one letter) it is cut to what a row could
// show before anything measures it, and drawn clipped to its box.
namespace RowTextLine {

// More than the widest row shows at the smallest text size.
inline constexpr qsizetype maximumUnits = 400;
// Marks kept on one character; a pile of them would only draw over the neighbouring lines.
inline constexpr int maximumMarksPerCharacter = 4;
// The text read at most, however little of it is kept.
inline constexpr qsizetype maximumScannedUnits = 8 * maximumUnits;

// The first line of `text`, cut as above; an ellipsis stands for what was cut off its end.
QString bounded(QStringView text);

// Draws `bounded(text)` in one line inside `box`, elided at its end and clipped to the box.
void draw(QPainter &painter, const QRectF &box, const QString &text, const QFont &font, const QColor &color,
          Qt::Alignment horizontal = Qt::AlignLeft);

} // namespace RowTextLine
} // namespace vanto
