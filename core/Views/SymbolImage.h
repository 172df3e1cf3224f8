#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

namespace vanto {

// Our own small symbol drawings (SVG, in the ":/symbols" resource), looked up by the symbol
// names the views use ("gearshape", "doc.on.doc", ...). New names are added as files there.
class SymbolImage {
public:
    static bool exists(const QString &name);
    // The symbol in one colour, `pointSize` points square, for the given device pixel ratio;
    // a null pixmap for an unknown name.
    static QPixmap pixmap(const QString &name, double pointSize, const QColor &color, double devicePixelRatio = 1);
};

} // namespace vanto
