#pragma once

#include "core/Views/SymbolName.h"

#include <QColor>
#include <QPixmap>
#include <QString>

namespace vanto {

// Our own small symbol drawings (SVG, in the ":/symbols" resource), looked up by the symbol
// names the views use ("gearshape", "doc.on.doc", ...). New names are added as files there.
// The drawings are black on transparent: the colour replaces every painted pixel, so a detail
// inside a filled shape is a hole in it, never a second colour.
class SymbolImage {
public:
    static bool exists(SymbolName name);
    // The symbol in one colour, `pointSize` points square, for the given device pixel ratio;
    // a null pixmap for an unknown name.
    // Pixmaps come from a cache keyed by name, pixel size, colour and ratio.
    static QPixmap pixmap(SymbolName name, double pointSize, const QColor &color, double devicePixelRatio = 1);

private:
    static QPixmap render(SymbolName name, int side, const QColor &color, double ratio);
};

} // namespace vanto
