#pragma once

#include "core/Views/SymbolName.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;
class QWidget;

namespace vanto {

// The platform's standard named colours.
namespace SystemColors {
inline const QColor green{52, 199, 89};
inline const QColor purple{175, 82, 222};
inline const QColor orange{255, 149, 0};
inline const QColor pink{255, 45, 85};
} // namespace SystemColors

// Small drawing helpers shared by the history list's painted views.
namespace ViewDrawing {

// The system font at a size in points (drawn as pixels, like the key caps), with a weight.
QFont systemFont(double size, QFont::Weight weight = QFont::Normal, bool monospaced = false);
QColor withAlpha(QColor color, double alpha);
// One of our symbol drawings, filling `box` in one colour.
void drawSymbol(QPainter &painter, const QRectF &box, SymbolName symbol, const QColor &color);
// A square box of `side` centred on a point.
QRectF centredSquare(const QPointF &centre, double side);

// Attaches (or updates) a control's tooltip with the default configuration and style.
void attachTooltip(QWidget *control, const QString &message);

} // namespace ViewDrawing
} // namespace vanto
